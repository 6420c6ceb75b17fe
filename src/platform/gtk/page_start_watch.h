// Watches a web view's start: the window shown, the first load committed and the first frame
// drawn after it. Each is marked once in the start-up trace, and whether the page has been
// painted tells a crash before the first paint (which may be the rendering path's fault)
// from one after it.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/startup_trace.h"

namespace tavelmir::platform::gtk {

class PageStartWatch {
 public:
  PageStartWatch() : trace_(StartupTrace::from_environment()) {}
  ~PageStartWatch() { disconnect(); }
  PageStartWatch(const PageStartWatch&) = delete;
  PageStartWatch& operator=(const PageStartWatch&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

  // Whether a frame of a committed page has been drawn since the web view was connected.
  bool painted() const { return painted_; }

 private:
  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer self);
  static gboolean on_draw(GtkWidget* widget, cairo_t* cairo, gpointer self);
  static void on_map(GtkWidget* widget, gpointer self);

  StartupTrace trace_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
  bool shown_ = false;
  bool committed_ = false;
  bool painted_ = false;
};

}  // namespace tavelmir::platform::gtk
