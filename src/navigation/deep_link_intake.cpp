#include "navigation/deep_link_intake.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "navigation/deep_link_router.h"
#include "services/deep_link_facility.h"

namespace tavelmir::navigation {
namespace {

// All links of the payload, or none when any part of it does not fit.
std::optional<std::vector<url::Url>> links_of(std::string_view payload) {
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

}  // namespace

void on_new_url_event(const platform::App& app, const platform::AppEvent& event) {
  const auto links = links_of(event.payload);
  if (!links) return;
  for (const auto& link : *links) open_deep_link(app, link);
}

Status intake_deep_links(platform::App& app) {
  app.listen(std::string(services::NEW_URL_EVENT),
             [handle = app](const platform::AppEvent& event) { on_new_url_event(handle, event); });
  const auto deep_links = app.facility<services::DeepLinkFacility>();
  if (!deep_links) return {};  // no deep-link facility registered: no launch links
  if (const auto links = deep_links->current_links()) {
    for (const auto& link : *links) open_deep_link(app, link);
  }
  return {};
}

}  // namespace tavelmir::navigation
