// libFuzzer target for the payload of a "deep-link://new-url" event: a JSON array of
// strings that all parse as absolute URLs, or nothing. Beyond the sanitizers it checks
// that the links read from a payload, encoded again, read back as the same links.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/new_url_payload.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const auto links = tavelmir::services::decode_new_url_payload(payload);
  if (!links) return 0;

  const auto again = tavelmir::services::decode_new_url_payload(
      tavelmir::services::encode_new_url_payload(*links));
  require(again.has_value());
  require(again->size() == links->size());
  for (std::size_t i = 0; i < links->size(); ++i) require((*again)[i] == (*links)[i]);
  return 0;
}
