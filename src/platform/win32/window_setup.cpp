#include "platform/win32/window_setup.h"

#include "platform/win32/dpi.h"

namespace tavelmir::platform::win32 {
namespace {

// In the middle of the work area of the monitor the window is on.
void center_on_monitor(HWND window) {
  RECT frame{};
  if (!GetWindowRect(window, &frame)) return;
  const SIZE outer{frame.right - frame.left, frame.bottom - frame.top};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& area = monitor.rcWork;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - outer.cx) / 2,
               area.top + (area.bottom - area.top - outer.cy) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE outer_size_of(HWND window, const config::LogicalSize& inner, UINT dpi) {
  return outer_size(window, to_physical(inner.width, dpi), to_physical(inner.height, dpi), dpi);
}

}  // namespace

DWORD window_style(const config::WindowDeclaration& declaration) {
  // The web view is a child window: the frame must not paint over it.
  DWORD style = WS_CLIPCHILDREN;
  style |= declaration.decorations ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU) : WS_POPUP;
  if (declaration.resizable) style |= WS_THICKFRAME;
  if (declaration.maximizable) style |= WS_MAXIMIZEBOX;
  if (declaration.minimizable) style |= WS_MINIMIZEBOX;
  return style;
}

DWORD window_ex_style(const config::WindowDeclaration& declaration) {
  return declaration.always_on_top ? WS_EX_TOPMOST : 0;
}

SIZE outer_size(HWND window, LONG inner_width, LONG inner_height, UINT dpi) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  const RECT outer =
      outer_rect_for_client(RECT{0, 0, inner_width, inner_height}, style, ex_style, dpi);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

void apply_declared_size(HWND window, const config::WindowDeclaration& declaration) {
  const SIZE outer = outer_size_of(window, declaration.size, window_dpi(window));
  SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (declaration.centered && !declaration.position) center_on_monitor(window);
}

void apply_track_sizes(HWND window, const std::optional<config::LogicalSize>& min_size,
                       const std::optional<config::LogicalSize>& max_size, MINMAXINFO& info) {
  const UINT dpi = window_dpi(window);
  if (min_size) {
    const SIZE outer = outer_size_of(window, *min_size, dpi);
    info.ptMinTrackSize = POINT{outer.cx, outer.cy};
  }
  if (max_size) {
    const SIZE outer = outer_size_of(window, *max_size, dpi);
    info.ptMaxTrackSize = POINT{outer.cx, outer.cy};
  }
}

}  // namespace tavelmir::platform::win32
