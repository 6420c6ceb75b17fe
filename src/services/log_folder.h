// Where the shell's log lives (shell_log.h). One implementation per system.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tavelmir::services {

// $XDG_STATE_HOME (by default ~/.local/state) followed by the application identifier on
// Linux; the local application-data folder followed by it on Windows, where the web view
// keeps its own data in a folder beside the log. None where the system names no such
// folder. Nothing is created here.
std::optional<std::filesystem::path> log_folder(std::string_view identifier);

}  // namespace tavelmir::services
