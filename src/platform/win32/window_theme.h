// Light or dark window frame: the declaration's theme, or the user's app setting in
// Windows when the declaration gives none.
#pragma once

#include <windows.h>

#include <optional>

#include "config/window_declaration.h"

namespace tavelmir::platform::win32 {

// Whether the frame of a window with this declared theme is dark right now.
bool wants_dark_frame(const std::optional<config::Theme>& declared);

// Asks the desktop window manager for a dark or light title bar.
void apply_frame_theme(HWND window, bool dark);

// True for the broadcast Windows sends when the user switches between light and dark.
bool is_theme_change(UINT message, LPARAM lparam);

}  // namespace tavelmir::platform::win32
