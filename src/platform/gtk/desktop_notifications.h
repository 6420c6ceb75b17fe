// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications), with actions the user may pick. Everything is
// asynchronous on the loop thread: showing a notification never waits for the bus. A
// notification's actions and closing are heard only from the unique bus name of the service
// that showed it, never from another program on the bus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavelmir::platform::gtk {

struct NotificationAction {
  std::string key;    // handed to the on-action callback; "default" is a click on the body
  std::string label;  // shown on the button
};

struct DesktopNotification {
  std::string title;
  std::string body;  // plain text; the service may read markup, so it is escaped
  std::vector<NotificationAction> actions;
};

// Who sends the notifications: the service shows the name and icon, and may find the
// program by its desktop entry.
struct NotificationSender {
  std::string app_name;
  std::string icon;           // an icon theme name; empty for none
  std::string desktop_entry;  // the .desktop file's name without ".desktop"; empty for none
};

class DesktopNotifications {
 public:
  // Called on the loop thread with the key of the action the user picked.
  using OnAction = std::function<void(const std::string& key)>;
  // Called on the loop thread once the notification is gone: the service closed it, or it
  // could not be shown. Not called after close().
  using OnClosed = std::function<void()>;
  using Ticket = std::uint64_t;  // names a shown notification to close(); never 0

  explicit DesktopNotifications(NotificationSender sender);
  ~DesktopNotifications();  // later answers and actions are dropped
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows it. Without a session bus or notification service, on_closed runs; without
  // on_closed, "title: body" goes to standard error instead.
  Ticket show(DesktopNotification notification, OnAction on_action = {}, OnClosed on_closed = {});
  // Takes one shown with a callback off the screen, also while it is still on its way to
  // the service; its callbacks are not called again.
  void close(Ticket ticket);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tavelmir::platform::gtk
