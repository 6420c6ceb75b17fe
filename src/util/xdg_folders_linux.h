// The user's base folders by the XDG base directory rules. A variable that holds a relative
// path is invalid under those rules and is ignored, as if it were unset. (GLib's
// g_get_user_*_dir take relative values as they are, and keep the first answer for the
// life of the process.)
#pragma once

#include <optional>
#include <string>

namespace tavelmir::util {

enum class XdgFolder {
  Config,   // $XDG_CONFIG_HOME, else $HOME/.config
  Cache,    // $XDG_CACHE_HOME, else $HOME/.cache
  Data,     // $XDG_DATA_HOME, else $HOME/.local/share
  Runtime,  // $XDG_RUNTIME_DIR, no fallback
};

// The folder from the values of its variable and of HOME (null when unset); none when
// neither is an absolute path.
std::optional<std::string> xdg_folder(XdgFolder folder, const char* variable, const char* home);

// The same from this process's environment.
std::optional<std::string> xdg_folder(XdgFolder folder);

}  // namespace tavelmir::util
