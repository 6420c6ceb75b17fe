// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications), with actions the user may pick. Everything is
// asynchronous on the loop thread: showing a notification never waits for the bus.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavelmir::platform::gtk {

struct NotificationAction {
  std::string key;    // handed to the on-action callback
  std::string label;  // shown on the button
};

struct DesktopNotification {
  std::string title;
  std::string body;  // plain text; the service may read markup, so it is escaped
  std::vector<NotificationAction> actions;
};

class DesktopNotifications {
 public:
  // Called on the loop thread with the key of the action the user picked.
  using OnAction = std::function<void(const std::string& key)>;

  explicit DesktopNotifications(std::string app_name);
  ~DesktopNotifications();  // later answers and actions are dropped
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows it; without a session bus or notification service, writes "title: body" on
  // standard error instead.
  void show(DesktopNotification notification, OnAction on_action = {});

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tavelmir::platform::gtk
