#include "platform/gtk/page_start_watch.h"

namespace tavelmir::platform::gtk {

void PageStartWatch::connect(WebKitWebView* web_view) {
  disconnect();
  web_view_ = web_view;
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), this);
  // After the web view's own handler: the frame has been drawn when this runs.
  g_signal_connect_after(web_view, "draw", G_CALLBACK(on_draw), this);
  g_signal_connect(web_view, "map", G_CALLBACK(on_map), this);
}

void PageStartWatch::disconnect() {
  if (web_view_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(web_view_, this);
  web_view_ = nullptr;
}

void PageStartWatch::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageStartWatch*>(data);
  if (event != WEBKIT_LOAD_COMMITTED || self->committed_) return;
  self->committed_ = true;
  self->trace_.mark("first load committed");
}

gboolean PageStartWatch::on_draw(GtkWidget*, cairo_t*, gpointer data) {
  auto* self = static_cast<PageStartWatch*>(data);
  // Frames before the commit show only the background colour.
  if (self->committed_ && !self->painted_) {
    self->painted_ = true;
    self->trace_.mark("first paint");
  }
  return FALSE;
}

void PageStartWatch::on_map(GtkWidget*, gpointer data) {
  auto* self = static_cast<PageStartWatch*>(data);
  if (self->shown_) return;
  self->shown_ = true;
  self->trace_.mark("window shown");
}

}  // namespace tavelmir::platform::gtk
