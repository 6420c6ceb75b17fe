#include "platform/gtk/printing.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

GtkWindow* window_of(WebKitWebView* web_view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  return gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void run_dialog(WebKitPrintOperation* operation, WebKitWebView* web_view) {
  webkit_print_operation_run_dialog(operation, window_of(web_view));
}

// window.print(): the same dialog, with the window as its parent.
gboolean on_print(WebKitWebView* web_view, WebKitPrintOperation* operation, gpointer) {
  run_dialog(operation, web_view);
  return TRUE;
}

// Connected after the web view's own handler, so it sees only the keys the page did not
// take: WebKit hands those back once the page has had them.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK) return FALSE;
  if (event->keyval != GDK_KEY_p && event->keyval != GDK_KEY_P) return FALSE;
  print_page(WEBKIT_WEB_VIEW(widget));
  return TRUE;
}

}  // namespace

void print_page(WebKitWebView* web_view) {
  const auto operation =
      util::GObjectRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(web_view));
  run_dialog(operation.get(), web_view);
}

void connect_printing(WebKitWebView* web_view) {
  g_signal_connect(web_view, "print", G_CALLBACK(on_print), nullptr);
  g_signal_connect_after(web_view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

void disconnect_printing(WebKitWebView* web_view) {
  g_signal_handlers_disconnect_by_func(web_view, reinterpret_cast<gpointer>(on_print), nullptr);
  g_signal_handlers_disconnect_by_func(web_view, reinterpret_cast<gpointer>(on_key_press), nullptr);
}

}  // namespace tavelmir::platform::gtk
