// The user's acts in a widget (the web view): a key press, a mouse button press or a touch,
// as GTK delivers it to the widget, before the widget itself handles it. A page cannot make
// such an event (its script's events stay in the web process), and events another program
// sends to the window (marked as sent) do not count. A key the window takes for itself
// before the page (a shell key) does not reach the widget, and does not count.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace tavelmir::platform::gtk {

class UserInputWatch {
 public:
  using Clock = std::chrono::steady_clock;

  UserInputWatch() = default;
  ~UserInputWatch() { disconnect(); }
  UserInputWatch(const UserInputWatch&) = delete;
  UserInputWatch& operator=(const UserInputWatch&) = delete;

  // Tells `acted` of each act in `widget`, which must outlive the connection.
  void connect(GtkWidget* widget, std::function<void(Clock::time_point)> acted);
  void disconnect();

 private:
  static gboolean on_event(GtkWidget*, GdkEvent* event, gpointer self);

  GtkWidget* widget_ = nullptr;
  std::function<void(Clock::time_point)> acted_;
};

}  // namespace tavelmir::platform::gtk
