#include "platform/win32/monitors.h"

#include <windows.h>

#include <cstdint>

namespace tavelmir::platform::win32 {
namespace {

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& bounds = info.rcMonitor;  // the whole monitor, not its work area
    reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
        Monitor{bounds.left, bounds.top, static_cast<std::uint32_t>(bounds.right - bounds.left),
                static_cast<std::uint32_t>(bounds.bottom - bounds.top)});
  }
  return TRUE;
}

}  // namespace

Result<std::vector<Monitor>> list_monitors() {
  std::vector<Monitor> found;
  if (!EnumDisplayMonitors(nullptr, nullptr, &collect_monitor, reinterpret_cast<LPARAM>(&found))) {
    return fail("cannot enumerate the monitors");
  }
  return found;
}

}  // namespace tavelmir::platform::win32
