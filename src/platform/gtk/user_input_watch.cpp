#include "platform/gtk/user_input_watch.h"

namespace tavelmir::platform::gtk {

UserInputWatch::UserInputWatch(GtkWidget* widget) : widget_(widget) {
  // Handlers connected this way run before the widget's own, which may end the emission.
  for (const char* signal : {"key-press-event", "button-press-event", "touch-event"}) {
    g_signal_connect(widget_, signal, G_CALLBACK(on_event), this);
  }
}

UserInputWatch::~UserInputWatch() { g_signal_handlers_disconnect_by_data(widget_, this); }

gboolean UserInputWatch::on_event(GtkWidget*, GdkEvent* event, gpointer data) {
  const GdkEventType type = gdk_event_get_event_type(event);
  const bool act = type == GDK_KEY_PRESS || type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN;
  if (act && event->any.send_event == FALSE) {
    static_cast<UserInputWatch*>(data)->last_input_ = Clock::now();
  }
  return FALSE;  // only watches
}

}  // namespace tavelmir::platform::gtk
