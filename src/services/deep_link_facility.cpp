#include "services/deep_link_facility.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "services/process_arguments.h"

namespace tavelmir::services {
namespace {

void collect_schemes(const nlohmann::json& record, std::vector<std::string>& schemes) {
  if (!record.is_object()) return;
  const auto found = record.find("schemes");
  if (found == record.end() || !found->is_array()) return;
  for (const auto& scheme : *found) {
    if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
  }
}

}  // namespace

std::optional<std::vector<std::string>> configured_desktop_schemes(
    const config::AppContext& context) {
  const auto& settings = context.config.facility_settings;
  const auto entry = settings.find("deep-link");
  if (entry == settings.end() || !entry->second.is_object()) return std::nullopt;
  const auto desktop = entry->second.find("desktop");
  if (desktop == entry->second.end()) return std::nullopt;
  std::vector<std::string> schemes;
  if (desktop->is_array()) {
    for (const auto& record : *desktop) collect_schemes(record, schemes);
  } else {
    collect_schemes(*desktop, schemes);
  }
  return schemes;
}

DeepLinkFacility::DeepLinkFacility(ArgumentSource arguments)
    : arguments_(std::move(arguments)), state_(std::make_unique<LinkDeliveryState>()) {}

Result<platform::SetupOutcome> DeepLinkFacility::setup(platform::App& app) {
  app_ = app.downgrade();
  state_->schemes = configured_desktop_schemes(app.context());
  const auto own_arguments = arguments_from(arguments_);
  accept_link_arguments(own_arguments);
  return platform::SetupOutcome::Continue;
}

void DeepLinkFacility::accept_link_arguments(std::span<const std::string> arguments) {
  if (!state_->schemes) return;
  if (arguments.size() != 2) return;  // program path and exactly one argument
  const std::string& argument = arguments[1];
  // Cheap tests first: a hand-off may carry any text, and parsing a long host is not.
  if (argument.size() > MAX_DEEP_LINK_LENGTH) return;
  const auto scheme = url::scheme_of(argument);
  if (!scheme || std::ranges::find(*state_->schemes, *scheme) == state_->schemes->end()) return;
  auto link = url::parse(argument);
  if (!link) return;
  const std::string payload = encode_new_url_payload(std::span(&*link, 1));
  {
    std::lock_guard lock(state_->mutex);
    state_->links = std::vector<url::Url>{std::move(*link)};
  }
  if (auto app = app_.lock()) app->emit(NEW_URL_EVENT, payload);
}

std::optional<std::vector<url::Url>> DeepLinkFacility::current_links() const {
  std::lock_guard lock(state_->mutex);
  return state_->links;
}

}  // namespace tavelmir::services
