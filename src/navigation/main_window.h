// The shell's one window: created by the start-up hook, brought forward on demand.
#pragma once

#include <string_view>

#include "platform/app.h"
#include "util/result.h"

namespace tavelmir::navigation {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// The start-up hook: builds the first declared window hidden, shows it, brings it forward
// and takes in the launch's links. Stops the process when no window is declared.
Status setup_main_window(platform::App& app);

// Un-minimises, shows and focuses the main window, ignoring each failure; does nothing
// when the window is gone. A launcher's activation token, when given, goes with the focus
// request. Any thread.
void focus_main_window(const platform::App& app, std::string_view activation_token = {});

}  // namespace tavelmir::navigation
