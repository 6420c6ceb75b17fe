#include "services/new_url_payload.h"

#include <nlohmann/json.hpp>

namespace tavelmir::services {

std::string encode_new_url_payload(std::span<const url::Url> links) {
  auto hrefs = nlohmann::json::array();
  for (const auto& link : links) hrefs.push_back(std::string(link.href()));
  // An href is ASCII; replacing invalid UTF-8 only keeps dump() from throwing.
  return hrefs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<url::Url>> decode_new_url_payload(std::string_view payload) {
  // Strict parse: the whole text must be one JSON value (white space around it allowed).
  const auto json = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_array()) return std::nullopt;
  std::vector<url::Url> links;
  links.reserve(json.size());
  for (const auto& element : json) {
    if (!element.is_string()) return std::nullopt;
    auto link = url::parse(element.get_ref<const std::string&>());
    if (!link) return std::nullopt;
    links.push_back(std::move(*link));
  }
  return links;
}

}  // namespace tavelmir::services
