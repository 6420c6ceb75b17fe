// The window declaration applied to a Win32 window: its frame styles and its sizes in
// physical pixels at the window's DPI.
#pragma once

#include <windows.h>

#include <optional>

#include "config/window_declaration.h"

namespace tavelmir::platform::win32 {

// Frame, resize and caption buttons as declared; the window stays hidden (no WS_VISIBLE).
DWORD window_style(const config::WindowDeclaration& declaration);
DWORD window_ex_style(const config::WindowDeclaration& declaration);

// The outer size of `window` when its client area is inner_width x inner_height at `dpi`.
SIZE outer_size(HWND window, LONG inner_width, LONG inner_height, UINT dpi);

// Gives the window the declared logical size at its own DPI, and centres it on its monitor
// when the declaration asks for that and gives no position.
void apply_declared_size(HWND window, const config::WindowDeclaration& declaration);

// The declared minimum and maximum client sizes as the outer track sizes of WM_GETMINMAXINFO;
// a limit that is not declared keeps the system's value.
void apply_track_sizes(HWND window, const std::optional<config::LogicalSize>& min_size,
                       const std::optional<config::LogicalSize>& max_size, MINMAXINFO& info);

}  // namespace tavelmir::platform::win32
