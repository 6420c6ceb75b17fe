#include "platform/gtk/window_attention.h"

#include <utility>

namespace tavelmir::platform::gtk {

WindowAttention::WindowAttention(const std::string& desktop_id, UiTrace trace)
    : launcher_(desktop_id), trace_(trace) {}

void WindowAttention::connect(GtkWindow* window, WebKitWebView* web_view) {
  disconnect();
  window_ = window;
  web_view_ = web_view;
  g_signal_connect(web_view, "notify::title", G_CALLBACK(on_title), this);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active), this);
  attention_.on_front(gtk_window_is_active(window) != FALSE);
}

void WindowAttention::disconnect() {
  if (web_view_ != nullptr) g_signal_handlers_disconnect_by_data(web_view_, this);
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
  web_view_ = nullptr;
  window_ = nullptr;
}

void WindowAttention::show_unread(std::uint32_t count) {
  trace_.note("unread " + std::to_string(count));
  launcher_.update(count, attention_.asking());
}

void WindowAttention::ask_attention(bool asking) {
  trace_.note(asking ? "attention asked" : "attention no longer asked");
  if (window_ != nullptr) gtk_window_set_urgency_hint(window_, asking ? TRUE : FALSE);
  launcher_.update(attention_.unread(), asking);
}

void WindowAttention::on_title(WebKitWebView* web_view, GParamSpec*, gpointer self) {
  const char* title = webkit_web_view_get_title(web_view);
  static_cast<WindowAttention*>(self)->attention_.on_title(title != nullptr ? title : "");
}

void WindowAttention::on_active(GtkWindow* window, GParamSpec*, gpointer self) {
  static_cast<WindowAttention*>(self)->attention_.on_front(gtk_window_is_active(window) != FALSE);
}

}  // namespace tavelmir::platform::gtk
