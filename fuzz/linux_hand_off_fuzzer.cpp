// libFuzzer target for the Linux edition's hand-off payload: magic, version, activation
// token, field count, and each field with its length. Beyond the sanitizers it checks that
// what is taken is valid UTF-8 with a usable token or none, that encoding it gives a
// canonical payload (the same bytes once more after another round), no more than three
// times the input's size, and that what was read reads the same once more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/hand_off_payload_linux.h"
#include "util/utf8.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavelmir::services::decode_linux_hand_off_payload;
  using tavelmir::services::encode_linux_hand_off_payload;
  using tavelmir::services::is_usable_activation_token;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto hand_off = decode_linux_hand_off_payload(bytes);
  if (!hand_off) return 0;

  bool all_valid = tavelmir::util::is_valid_utf8(hand_off->working_directory);
  for (const auto& argument : hand_off->arguments) {
    all_valid = all_valid && tavelmir::util::is_valid_utf8(argument);
  }
  require(all_valid);
  require(hand_off->activation_token.empty() ||
          is_usable_activation_token(hand_off->activation_token));

  const std::string encoded = encode_linux_hand_off_payload(
      hand_off->working_directory, hand_off->arguments, hand_off->activation_token);
  // The input itself need not come back byte for byte: a field's length may cut a UTF-8
  // sequence, which the decoder repairs. What is encoded once is canonical, though.
  const auto again = decode_linux_hand_off_payload(encoded);
  require(again.has_value());
  require(encode_linux_hand_off_payload(again->working_directory, again->arguments,
                                        again->activation_token) == encoded);
  require(encoded.size() <= bytes.size() * 3);  // each invalid byte grows to U+FFFD at most
  require(decode_linux_hand_off_payload(encoded) == hand_off);
  return 0;
}
