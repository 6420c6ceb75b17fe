// The Linux edition's folder of per-user configuration.
#pragma once

#include <filesystem>
#include <optional>

namespace tavelmir::services {

// $XDG_CONFIG_HOME when it is an absolute path, otherwise $HOME/.config; none when neither
// variable holds an absolute path. Arguments are the variables' values (null when unset).
std::optional<std::filesystem::path> config_home(const char* xdg_config_home, const char* home);

}  // namespace tavelmir::services
