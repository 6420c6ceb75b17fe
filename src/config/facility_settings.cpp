#include "config/facility_settings.h"

#include <utility>

namespace tavelmir::config {

FacilitySettings shell_facility_settings() {
  // The deep-link settings, from the inside out: the scheme, the desktop scheme list, the
  // desktop record, the settings object.
  nlohmann::json scheme = "tavelmir";
  nlohmann::json schemes = nlohmann::json::array();
  schemes.push_back(std::move(scheme));
  nlohmann::json desktop = nlohmann::json::object();
  desktop["schemes"] = std::move(schemes);
  nlohmann::json deep_link = nlohmann::json::object();
  deep_link["desktop"] = std::move(desktop);

  FacilitySettings settings;
  settings.emplace("deep-link", std::move(deep_link));
  return settings;
}

}  // namespace tavelmir::config
