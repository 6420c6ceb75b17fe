#include "platform/gtk/printing.h"

#include <gdk/gdkkeysyms.h>

#include <utility>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

using Clock = WindowPage::Clock;

GtkWindow* window_of(WebKitWebView* web_view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  return gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace

void Printing::connect(WebKitWebView* web_view) {
  disconnect();
  web_view_ = web_view;
  state_->page = &page_;
  g_signal_connect(web_view, "print", G_CALLBACK(on_print), this);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), this);
  // After the web view's own handler, so it sees only the keys the page did not take:
  // WebKit hands those back once the page has had them.
  g_signal_connect_after(web_view, "key-press-event", G_CALLBACK(on_key_left_by_page), this);
}

void Printing::disconnect() {
  if (web_view_ == nullptr) return;
  state_->page = nullptr;
  g_signal_handlers_disconnect_by_data(std::exchange(web_view_, nullptr), this);
}

void Printing::print_page() {
  if (web_view_ == nullptr || page_.print_dialog_open()) return;
  const auto operation =
      util::GObjectRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(web_view_));
  run_dialog(state_, web_view_, operation.get());
}

void Printing::run_dialog(const std::shared_ptr<State>& state, WebKitWebView* web_view,
                          WebKitPrintOperation* operation) {
  // Held here: the dialog runs a loop of its own, in which the window may be closed.
  const std::shared_ptr<State> keep = state;
  const auto view = util::GObjectRef<WebKitWebView>::retain(web_view);
  if (keep->page != nullptr) keep->page->on_print_dialog(true);
  keep->trace.note("print dialog opened");
  webkit_print_operation_run_dialog(operation, window_of(view.get()));
  if (keep->page != nullptr) keep->page->on_print_dialog(false);
  keep->trace.note("print dialog closed");
}

gboolean Printing::on_print(WebKitWebView* web_view, WebKitPrintOperation* operation,
                            gpointer data) {
  auto* self = static_cast<Printing*>(data);
  // Handled either way: WebKit would otherwise open the dialog itself.
  if (!self->page_.admit_print(Clock::now())) {
    self->state_->trace.note("print call refused");
    return TRUE;
  }
  run_dialog(self->state_, web_view, operation);
  return TRUE;
}

gboolean Printing::on_key_left_by_page(GtkWidget*, GdkEventKey* event, gpointer data) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK) return FALSE;
  if (event->keyval != GDK_KEY_p && event->keyval != GDK_KEY_P) return FALSE;
  static_cast<Printing*>(data)->print_page();
  return TRUE;
}

void Printing::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Printing*>(data)->page_.on_page_committed();
}

}  // namespace tavelmir::platform::gtk
