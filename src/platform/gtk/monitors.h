// The display's monitors in physical pixels.
#pragma once

#include <gdk/gdk.h>

#include <vector>

#include "platform/types.h"

namespace tavelmir::platform::gtk {

// Each monitor's full geometry (not its work area), GDK's logical values times the
// monitor's scale factor.
std::vector<Monitor> list_monitors(GdkDisplay* display);

}  // namespace tavelmir::platform::gtk
