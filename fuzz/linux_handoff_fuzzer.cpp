// libFuzzer target for the Linux edition's hand-off payload: magic, version, field count,
// and each field with its length. Beyond the sanitizers it checks that a payload is taken
// only when it is exactly one payload (encoding what was read gives the same bytes back
// when its fields are valid UTF-8), and that what was read reads the same once more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/handoff_payload_linux.h"
#include "util/utf8.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavelmir::services::decode_linux_handoff_payload;
  using tavelmir::services::encode_linux_handoff_payload;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto handoff = decode_linux_handoff_payload(bytes);
  if (!handoff) return 0;

  bool all_valid = tavelmir::util::is_valid_utf8(handoff->working_directory);
  for (const auto& argument : handoff->arguments) {
    all_valid = all_valid && tavelmir::util::is_valid_utf8(argument);
  }
  require(all_valid);

  const std::string encoded =
      encode_linux_handoff_payload(handoff->working_directory, handoff->arguments);
  if (tavelmir::util::is_valid_utf8(bytes)) require(encoded == bytes);
  require(encoded.size() <= bytes.size() * 3);  // each invalid byte grows to U+FFFD at most
  require(decode_linux_handoff_payload(encoded) == handoff);
  return 0;
}
