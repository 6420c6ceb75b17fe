#include "platform/gtk/frame_corner.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace tavelmir::platform::gtk {
namespace {

// The ancestor of the window that is a child of the root window: the frame.
std::optional<::Window> top_ancestor(Display* display, ::Window window) {
  for (;;) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
    if (children != nullptr) XFree(children);
    if (parent == 0 || parent == root) return window;
    window = parent;
  }
}

}  // namespace

std::optional<PhysicalPosition> frame_corner(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return std::nullopt;
  GdkDisplay* gdk_display = gdk_window_get_display(gdk_window);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  // The window manager may destroy its frame at any moment: an X error is no failure here.
  gdk_x11_display_error_trap_push(gdk_display);
  std::optional<PhysicalPosition> corner;
  if (auto frame = top_ancestor(display, GDK_WINDOW_XID(gdk_window))) {
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // For a child of the root: the outer corner of its border, in root (device) pixels.
    if (XGetGeometry(display, *frame, &root, &x, &y, &width, &height, &border, &depth) != 0) {
      corner = PhysicalPosition{x, y};
    }
  }
  if (gdk_x11_display_error_trap_pop(gdk_display) != 0) return std::nullopt;
  return corner;
}

}  // namespace tavelmir::platform::gtk
