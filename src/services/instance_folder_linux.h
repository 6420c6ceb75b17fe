// Where the Linux edition keeps its single-instance lock and hand-off socket: a folder of
// this user's that nobody else can enter, and that no other user can have made first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelmir::services {

// $XDG_RUNTIME_DIR when it names a private folder; otherwise the folder named after the
// identifier in the user's cache folder ($XDG_CACHE_HOME, else $HOME/.cache), made private
// when missing. None when neither is a private folder. Arguments are the variables' values
// (null when unset); only absolute paths count.
std::optional<std::string> instance_folder(std::string_view identifier, const char* xdg_runtime_dir,
                                           const char* xdg_cache_home, const char* home);

// A real folder (not a symbolic link) owned by this user, closed to group and others.
bool is_private_folder(const std::string& path);

}  // namespace tavelmir::services
