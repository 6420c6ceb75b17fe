// libFuzzer target for the Linux edition's hand-off payload: magic, version, activation
// token, field count, and each field with its length. Beyond the sanitizers it checks that
// a payload is taken only when it is exactly one payload (encoding what was read gives the
// same bytes back when it is of the current version, its fields are valid UTF-8 and its
// token was kept), that a kept token is a usable one, and that what was read reads the
// same once more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/handoff_payload_linux.h"
#include "url/utf8.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavelmir::services::decode_linux_handoff_payload;
  using tavelmir::services::encode_linux_handoff_payload;
  using tavelmir::services::is_usable_activation_token;
  using tavelmir::services::LINUX_HAND_OFF_VERSION;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto handoff = decode_linux_handoff_payload(bytes);
  if (!handoff) return 0;

  bool all_valid = tavelmir::url::detail::is_valid_utf8(handoff->working_directory);
  for (const auto& argument : handoff->arguments) {
    all_valid = all_valid && tavelmir::url::detail::is_valid_utf8(argument);
  }
  require(all_valid);
  require(handoff->activation_token.empty() ||
          is_usable_activation_token(handoff->activation_token));

  const std::string encoded = encode_linux_handoff_payload(
      handoff->working_directory, handoff->arguments, handoff->activation_token);
  // The token's length as sent follows the version byte.
  std::uint32_t sent_token = 0;
  for (int i = 8; i >= 5; --i) sent_token = (sent_token << 8) | data[i];
  const bool token_kept = sent_token == handoff->activation_token.size();
  if (data[4] == LINUX_HAND_OFF_VERSION && token_kept &&
      tavelmir::url::detail::is_valid_utf8(bytes)) {
    require(encoded == bytes);
  }
  require(encoded.size() <= bytes.size() * 3);  // each invalid byte grows to U+FFFD at most
  require(decode_linux_handoff_payload(encoded) == handoff);
  return 0;
}
