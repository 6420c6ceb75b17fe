// libFuzzer target for the payload of a "deep-link://new-url" event: a JSON array of
// strings that all parse as absolute URLs, or nothing. Beyond the sanitizers it checks
// that the links read from a payload, written out again as a JSON array of their hrefs,
// read back as the same links.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "navigation/new_url_payload.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const auto links = tavelmir::navigation::parse_new_url_payload(payload);
  if (!links) return 0;

  auto hrefs = nlohmann::json::array();
  for (const auto& link : *links) hrefs.push_back(std::string(link.href()));
  const auto again = tavelmir::navigation::parse_new_url_payload(hrefs.dump());
  require(again.has_value());
  require(again->size() == links->size());
  for (std::size_t i = 0; i < links->size(); ++i) require((*again)[i] == (*links)[i]);
  return 0;
}
