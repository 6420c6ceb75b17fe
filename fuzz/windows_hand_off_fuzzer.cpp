// libFuzzer target for the Windows edition's hand-off payload as the listener reads it:
// the bytes up to the first NUL, decoded as UTF-8, split at every "|". Beyond the
// sanitizers it checks that every field is valid UTF-8 without "|" or NUL, and that
// joining the fields again gives back the decoded text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/hand_off_payload.h"
#include "util/utf8.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void require_plain_field(std::string_view field) {
  require(tavelmir::util::is_valid_utf8(field));
  require(field.find('|') == std::string_view::npos);
  require(field.find('\0') == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto hand_off = tavelmir::services::decode_hand_off_payload(bytes);

  require_plain_field(hand_off.working_directory);
  for (const auto& argument : hand_off.arguments) require_plain_field(argument);

  const std::string_view text = bytes.substr(0, bytes.find('\0'));
  const std::string encoded =
      tavelmir::services::encode_hand_off_payload(hand_off.working_directory, hand_off.arguments);
  require(encoded == tavelmir::util::to_valid_utf8(text) + '\0');
  require(tavelmir::services::decode_hand_off_payload(encoded) == hand_off);
  return 0;
}
