#include "platform/gtk/user_input_watch.h"

#include <utility>

namespace tavelmir::platform::gtk {

void UserInputWatch::connect(GtkWidget* widget, std::function<void(Clock::time_point)> acted) {
  disconnect();
  widget_ = widget;
  acted_ = std::move(acted);
  // Handlers connected this way run before the widget's own, which may end the emission.
  for (const char* signal : {"key-press-event", "button-press-event", "touch-event"}) {
    g_signal_connect(widget_, signal, G_CALLBACK(on_event), this);
  }
}

void UserInputWatch::disconnect() {
  if (widget_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(std::exchange(widget_, nullptr), this);
  acted_ = nullptr;
}

gboolean UserInputWatch::on_event(GtkWidget*, GdkEvent* event, gpointer data) {
  const GdkEventType type = gdk_event_get_event_type(event);
  const bool act = type == GDK_KEY_PRESS || type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN;
  if (act && event->any.send_event == FALSE)
    static_cast<UserInputWatch*>(data)->acted_(Clock::now());
  return FALSE;  // only watches
}

}  // namespace tavelmir::platform::gtk
