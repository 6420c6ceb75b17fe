// Where the window manager's frame around a toplevel window is, read from the X server.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/types.h"

namespace tavelmir::platform::gtk {

// The outer top-left corner of the frame around a mapped toplevel (of the window itself
// when no window manager framed it), in physical pixels. GTK's own answer subtracts the
// frame extents the window manager announces from the window's place, and while the frame
// changes (a window being maximised loses its border) the two can be read at different
// moments; the frame window's own geometry is always consistent. None on other displays
// than X11 and for a window that is not realised.
std::optional<PhysicalPosition> frame_corner(GtkWindow* window);

}  // namespace tavelmir::platform::gtk
