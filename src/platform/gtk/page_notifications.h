// The pages' notifications (`new Notification(...)`) on the desktop: shown through the
// notification service with the app's name and icon; a click on one raises the window and
// tells the page; closed by the service or never shown, the page hears it closed; closed by
// the page, it leaves the screen.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "platform/gtk/desktop_notifications.h"

namespace tavelmir::platform::gtk {

class PageNotifications {
 public:
  // `raise` brings the window forward with the focus; both outlive this object. `shown` is
  // called for each notification the page puts on the desktop.
  PageNotifications(DesktopNotifications& desktop, std::function<void()> raise,
                    std::function<void()> shown);
  ~PageNotifications();
  PageNotifications(const PageNotifications&) = delete;
  PageNotifications& operator=(const PageNotifications&) = delete;

  void connect(WebKitWebView* web_view);
  // Later clicks and closes on the desktop reach no page.
  void disconnect();

  struct State;

 private:
  static gboolean on_show(WebKitWebView* web_view, WebKitNotification* notification, gpointer self);

  std::shared_ptr<State> state_;
  std::function<void()> shown_;
  WebKitWebView* web_view_ = nullptr;
};

}  // namespace tavelmir::platform::gtk
