// The user's base folders by the XDG base directory rules. A variable that holds a relative
// path is invalid under those rules and is ignored, as if it were unset. (GLib's
// g_get_user_*_dir take relative values as they are, and keep the first answer for the
// life of the process.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelmir::util {

enum class XdgFolder {
  Config,   // $XDG_CONFIG_HOME, else $HOME/.config
  Cache,    // $XDG_CACHE_HOME, else $HOME/.cache
  Data,     // $XDG_DATA_HOME, else $HOME/.local/share
  State,    // $XDG_STATE_HOME, else $HOME/.local/state
  Runtime,  // $XDG_RUNTIME_DIR, no fallback
};

// The folder from the values of its variable and of HOME (null when unset); none when
// neither is an absolute path.
std::optional<std::string> xdg_folder(XdgFolder folder, const char* variable, const char* home);

// The same from this process's environment.
std::optional<std::string> xdg_folder(XdgFolder folder);

// The user's Downloads folder as named by the user-dirs rules: $XDG_DOWNLOAD_DIR when it is
// an absolute path, else the XDG_DOWNLOAD_DIR line of `user_dirs` (the text of
// user-dirs.dirs: "$HOME/..." or an absolute path, in double quotes, backslash escapes);
// none when neither names an absolute path.
std::optional<std::string> user_download_folder(const char* variable, std::string_view user_dirs,
                                                const char* home);

// The folder downloads are saved in, from this process's environment and
// $XDG_CONFIG_HOME/user-dirs.dirs: the Downloads folder when it exists, else HOME; none
// without an absolute HOME.
std::optional<std::string> download_folder();

}  // namespace tavelmir::util
