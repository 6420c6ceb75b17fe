/*
 * Applies a window declaration to a GtkWindow that has not been realized yet.
 * apply_window_declaration passes simple flags straight to GTK and leaves size limits, background,
 * transparency, theme and window-manager functions to helpers. The function limits need the
 * underlying GDK window, so they wait in a handler for the realize signal. The theme preference
 * reaches beyond the window, to the settings of the whole process. set_window_icon does not depend
 * on the declaration and is called separately.
 */
#include "platform/gtk/window_setup.h"

#include <cmath>
#include <string>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

// Rounds to the nearest integer, halves away from zero: 799.5 becomes 800, where a plain cast
// would give 799.
int logical(double value) { return static_cast<int>(std::lround(value)); }

// GTK reads only the geometry fields whose hint bit is set. With a minimum of 400x300 and no
// maximum, the zeros left in max_width and max_height are ignored and do not limit the window.
void set_size_limits(GtkWindow* window, const config::WindowDeclaration& declaration) {
  GdkGeometry geometry{};
  int hints = 0;
  if (declaration.min_size) {
    geometry.min_width = logical(declaration.min_size->width);
    geometry.min_height = logical(declaration.min_size->height);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (declaration.max_size) {
    geometry.max_width = logical(declaration.max_size->width);
    geometry.max_height = logical(declaration.max_size->height);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
}

// The window's own background shows until the web view has painted.
void set_window_background(GtkWindow* window, const config::Rgba& colour) {
  // CSS takes colour channels from 0 to 255 but alpha from 0 to 1, so only alpha is divided.
  const std::string css = "window { background-color: rgba(" + std::to_string(colour.red) + "," +
                          std::to_string(colour.green) + "," + std::to_string(colour.blue) + "," +
                          std::to_string(colour.alpha / 255.0) + "); }";
  const auto provider = util::GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  // The style context holds its own reference to the provider, so the local one may drop on
  // return. A provider added here styles this window alone and not its children.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A widget's visual must be chosen before it is realized. Without an RGBA visual on the screen the
// default one stays; app-paintable stops GTK from drawing the theme's background over the window.
void make_transparent(GtkWindow* window) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual != nullptr) {
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
  }
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

// Window-manager functions GTK has no setter for; applied once the window is realized.
void limit_functions_on_realize(GtkWindow* window, const config::WindowDeclaration& declaration) {
  // With GDK_FUNC_ALL set, every other bit names a function to remove.
  guint removed = 0;
  if (!declaration.minimizable) removed |= GDK_FUNC_MINIMIZE;
  if (!declaration.maximizable) removed |= GDK_FUNC_MAXIMIZE;
  if (!declaration.closable) removed |= GDK_FUNC_CLOSE;
  if (!declaration.resizable) removed |= GDK_FUNC_RESIZE;
  if (removed == 0) return;
  // The GDK window exists only once the default realize handler has run, so this one is connected
  // after it. The bits travel inside the pointer itself, with nothing to allocate or free: close
  // (32) and resize (2) give 34, and with GDK_FUNC_ALL (1) the call gets 35, meaning all but those
  // two.
  g_signal_connect_after(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                           gdk_window_set_functions(
                               gtk_widget_get_window(widget),
                               static_cast<GdkWMFunction>(GDK_FUNC_ALL | GPOINTER_TO_UINT(data)));
                         }),
                         GUINT_TO_POINTER(removed));
}

void apply_theme(config::Theme theme) {
  // GTK 3 has no per-window theme; the shell has a single window, so the process-wide
  // preference is the window's.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               theme == config::Theme::Dark ? TRUE : FALSE, nullptr);
}

}  // namespace

// Call this before the window is realized: the visual must be set by then, and the handler for
// function limits would otherwise miss its signal.
void apply_window_declaration(GtkWindow* window, const config::WindowDeclaration& declaration) {
  gtk_window_set_title(window, declaration.title.c_str());
  gtk_window_set_default_size(window, logical(declaration.size.width),
                              logical(declaration.size.height));
  set_size_limits(window, declaration);
  // A declared position wins over centering; with neither, placement is left to the window
  // manager.
  if (declaration.position) {
    gtk_window_move(window, logical(declaration.position->x), logical(declaration.position->y));
  } else if (declaration.centered) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(window, declaration.resizable);
  gtk_window_set_decorated(window, declaration.decorations);
  gtk_window_set_deletable(window, declaration.closable);
  gtk_window_set_accept_focus(window, declaration.focusable);
  gtk_window_set_focus_on_map(window, declaration.focus_on_show);
  gtk_window_set_keep_above(window, declaration.always_on_top);
  gtk_window_set_keep_below(window, declaration.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, declaration.skip_taskbar);
  if (declaration.visible_on_all_workspaces) gtk_window_stick(window);
  // GTK remembers maximize and fullscreen requests made on a hidden window and applies them when
  // it is shown.
  if (declaration.maximized) gtk_window_maximize(window);
  if (declaration.fullscreen) gtk_window_fullscreen(window);
  if (declaration.transparent) make_transparent(window);
  if (declaration.background_color) set_window_background(window, *declaration.background_color);
  if (declaration.theme) apply_theme(*declaration.theme);
  limit_functions_on_realize(window, declaration);
}

void set_window_icon(GtkWindow* window, const config::RgbaImage& icon) {
  // The first factor is widened to size_t so that the product is not computed in a narrower type.
  // A 32x32 icon needs 4096 bytes; an empty image or any other length leaves the window's icon as
  // it was.
  const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) return;
  // The pixbuf points at the caller's pixels without copying them, and the null destroy function
  // means it never frees them. They must outlive the window's use of the icon, which goes on after
  // this function returns. Rows are packed, so the stride is width times four.
  const auto pixbuf = util::GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      const_cast<guchar*>(icon.rgba.data()), GDK_COLORSPACE_RGB, /*has_alpha=*/TRUE,
      /*bits_per_sample=*/8, static_cast<int>(icon.width), static_cast<int>(icon.height),
      static_cast<int>(icon.width * 4), /*destroy_fn=*/nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace tavelmir::platform::gtk
