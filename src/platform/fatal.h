// The one way the shell stops during start-up when its build or environment is broken.
#pragma once

#include <string_view>

namespace tavelmir {

// Writes the message as one line to standard error and ends the process at once with
// FATAL_EXIT_STATUS. Nothing is saved and no clean-up runs.
inline constexpr int FATAL_EXIT_STATUS = 1;
[[noreturn]] void fatal(std::string_view message);

}  // namespace tavelmir
