// When the user last acted in a widget (the web view): a key press, a mouse button press or
// a touch, as GTK delivers it to the widget, before the widget itself handles it. A page
// cannot make such an event (its script's events stay in the web process), and events
// another program sends to the window (marked as sent) do not count. A key the window takes
// for itself before the page (a shell key) does not reach the widget, and does not count.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <optional>

namespace tavelmir::platform::gtk {

class UserInputWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Watches `widget`, which must outlive the watch.
  explicit UserInputWatch(GtkWidget* widget);
  ~UserInputWatch();
  UserInputWatch(const UserInputWatch&) = delete;
  UserInputWatch& operator=(const UserInputWatch&) = delete;

  // None before the first.
  std::optional<Clock::time_point> last_input() const { return last_input_; }

 private:
  static gboolean on_event(GtkWidget*, GdkEvent* event, gpointer self);

  GtkWidget* widget_;
  std::optional<Clock::time_point> last_input_;
};

}  // namespace tavelmir::platform::gtk
