#include "platform/gtk/monitors.h"

#include "platform/gtk/pixel_scale.h"

namespace tavelmir::platform::gtk {

std::vector<Monitor> list_monitors(GdkDisplay* display) {
  std::vector<Monitor> result;
  if (display == nullptr) return result;
  const int count = gdk_display_get_n_monitors(display);
  result.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, index);
    if (monitor == nullptr) continue;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    result.push_back(Monitor{to_physical(area.x, scale), to_physical(area.y, scale),
                             to_physical_length(area.width, scale),
                             to_physical_length(area.height, scale)});
  }
  return result;
}

}  // namespace tavelmir::platform::gtk
