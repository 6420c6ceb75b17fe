// Turns a window declaration into GTK window settings; the web view's own settings are made
// in web_view.cpp. Properties without a GTK or WebKitGTK counterpart (shadow, capture
// protection, link previews, autofill, browser extensions and arguments, scroll bar style,
// the https form of the internal scheme) have no effect on Linux.
#pragma once

#include <gtk/gtk.h>

#include "config/app_context.h"
#include "config/window_declaration.h"

namespace tavelmir::platform::gtk {

// Title, sizes in logical pixels, position, frame, stacking, focus and state flags, and the
// background colour. The window stays hidden.
void apply_window_declaration(GtkWindow* window, const config::WindowDeclaration& declaration);

// Uses the RGBA pixels in place; they are constant data of the program.
void set_window_icon(GtkWindow* window, const config::RgbaImage& icon);

}  // namespace tavelmir::platform::gtk
