// The unread count and the call for attention (platform/page/attention.h) of a GTK window:
// the page's title from WebKit, the window's focus from GTK; the count and the urgency go
// to the dock (launcher_entry.h), and the urgency also to the window manager as the
// window's urgency hint (X11; on Wayland the dock's is the only one).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

#include "platform/gtk/launcher_entry.h"
#include "platform/gtk/ui_trace.h"
#include "platform/page/attention.h"

namespace tavelmir::platform::gtk {

class WindowAttention final : public AttentionSink {
 public:
  // `desktop_id`: the desktop entry's name without ".desktop".
  WindowAttention(const std::string& desktop_id, UiTrace trace);
  ~WindowAttention() override { disconnect(); }
  WindowAttention(const WindowAttention&) = delete;
  WindowAttention& operator=(const WindowAttention&) = delete;

  void connect(GtkWindow* window, WebKitWebView* web_view);
  void disconnect();

  // The page put a notification on the desktop.
  void on_notification_shown() { attention_.on_notification(); }

 private:
  void show_unread(std::uint32_t count) override;
  void ask_attention(bool asking) override;

  static void on_title(WebKitWebView* web_view, GParamSpec*, gpointer self);
  static void on_active(GtkWindow* window, GParamSpec*, gpointer self);

  LauncherEntry launcher_;
  UiTrace trace_;
  Attention attention_{*this};
  GtkWindow* window_ = nullptr;        // connected to, not owned
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
};

}  // namespace tavelmir::platform::gtk
