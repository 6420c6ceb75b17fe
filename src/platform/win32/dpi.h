// Per-monitor DPI: process awareness, a window's DPI and logical <-> physical sizes.
// The newer user32 functions are looked up at run time, with fallbacks for systems that
// lack them.
#pragma once

#include <windows.h>

namespace tavelmir::platform::win32 {

inline constexpr UINT BASE_DPI = 96;

// Per-monitor (v2 where available). The manifest declares no awareness, so this is the
// only place that decides it; it must run before the first window is created.
void make_process_per_monitor_dpi_aware();

// The DPI of the monitor the window is on (the system DPI when unknown).
UINT window_dpi(HWND window);

// Logical pixels to physical pixels at a DPI, rounded to the nearest pixel.
int to_physical(double logical, UINT dpi);

// The outer (frame) rectangle of a window whose client area is `client`, at a DPI.
RECT outer_rect_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace tavelmir::platform::win32
