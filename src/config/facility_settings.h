// Settings of the shell facilities, by facility name.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace tavelmir::config {

using FacilitySettings = std::map<std::string, nlohmann::json, std::less<>>;

// One entry: "deep-link" with the desktop scheme list ["tavelmir"].
FacilitySettings shell_facility_settings();

}  // namespace tavelmir::config
