// Where the window-state file lives and how it is replaced. One implementation per system:
// window_state_file_linux.cpp and window_state_file_win.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace tavelmir::services {

inline constexpr std::string_view WINDOW_STATE_FILE_NAME = ".window-state.json";

// The application's folder in the user's roaming data, named after the identifier: under
// FOLDERID_RoamingAppData on Windows, under $XDG_CONFIG_HOME (default ~/.config) on Linux.
Result<std::filesystem::path> roaming_app_folder(std::string_view identifier);

// Who may read a file the shell replaces: as the user's defaults have it (the umask on
// Linux), or the user alone (mode 0600 on Linux, whatever the umask). On Windows both are
// the folder's inherited access list: the per-user application-data folders are the user's
// own (with the system and the administrators).
enum class FileAccess : std::uint8_t { UserDefault, OwnerOnly };

// Creates the folder and any missing parents, then puts `bytes` in folder/name in one step:
// written to a temporary file beside it, flushed to the disk and moved over the old file.
// Whoever reads the file, also after a crash at any moment, finds the old or the new
// content in full.
Status replace_file(const std::filesystem::path& folder, std::string_view name,
                    std::string_view bytes, FileAccess access = FileAccess::UserDefault);

}  // namespace tavelmir::services
