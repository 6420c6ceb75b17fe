// Printing the window's page with the system print dialog, parented to the window: the
// user's print key (Ctrl+P when the page leaves it alone), the window's print request, and
// the page's window.print() (WebKit's "print" signal) as far as the window page lets it
// through (platform/page/window_page.h); a page's call that is refused returns at once, with
// no dialog. Never two dialogs at a time.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "platform/gtk/ui_trace.h"
#include "platform/page/window_page.h"

namespace tavelmir::platform::gtk {

class Printing {
 public:
  // `page` must outlive the connection.
  Printing(WindowPage& page, UiTrace trace)
      : page_(page), state_(std::make_shared<State>(State{nullptr, trace})) {}
  ~Printing() { disconnect(); }
  Printing(const Printing&) = delete;
  Printing& operator=(const Printing&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

  // Opens the print dialog for the page as the user asked; returns when it is closed, at
  // once when a dialog is open already.
  void print_page();

 private:
  // Outlives this while a dialog runs: the dialog's loop may see the window, and its page,
  // go.
  struct State {
    WindowPage* page;  // null once disconnected
    UiTrace trace;
  };

  static void run_dialog(const std::shared_ptr<State>& state, WebKitWebView* web_view,
                         WebKitPrintOperation* operation);
  static gboolean on_print(WebKitWebView* web_view, WebKitPrintOperation* operation, gpointer self);
  static gboolean on_key_left_by_page(GtkWidget* web_view, GdkEventKey* event, gpointer self);
  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer self);

  WindowPage& page_;
  std::shared_ptr<State> state_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
};

}  // namespace tavelmir::platform::gtk
