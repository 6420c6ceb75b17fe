#include "platform/gtk/page_notifications.h"

#include <map>
#include <string>
#include <utility>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

struct PageNotifications::State {
  struct Shown {
    util::GObjectRef<WebKitNotification> notification;
    DesktopNotifications::Ticket ticket = 0;
  };

  DesktopNotifications* desktop;
  std::function<void()> raise;
  std::map<WebKitNotification*, Shown> shown;

  // Forgets it without hearing its "closed" signal; the caller tells whom it concerns.
  util::GObjectRef<WebKitNotification> forget(WebKitNotification* notification) {
    const auto found = shown.find(notification);
    if (found == shown.end()) return {};
    auto kept = std::move(found->second.notification);
    shown.erase(found);
    g_signal_handlers_disconnect_by_data(kept.get(), this);
    return kept;
  }

  void forget_all() {
    while (!shown.empty()) forget(shown.begin()->first);
  }
};

namespace {

using State = PageNotifications::State;

// The page closed it (or the engine did, for a page that went away).
void on_closed_by_page(WebKitNotification* notification, gpointer data) {
  auto* state = static_cast<State*>(data);
  const auto found = state->shown.find(notification);
  if (found == state->shown.end()) return;
  const auto ticket = found->second.ticket;
  state->forget(notification);
  state->desktop->close(ticket);
}

}  // namespace

PageNotifications::PageNotifications(DesktopNotifications& desktop, std::function<void()> raise,
                                     std::function<void()> shown)
    : state_(std::make_shared<State>(State{&desktop, std::move(raise), {}})),
      shown_(std::move(shown)) {}

PageNotifications::~PageNotifications() { disconnect(); }

void PageNotifications::connect(WebKitWebView* web_view) {
  web_view_ = web_view;
  g_signal_connect(web_view_, "show-notification", G_CALLBACK(on_show), this);
}

void PageNotifications::disconnect() {
  state_->forget_all();
  if (web_view_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(std::exchange(web_view_, nullptr), this);
}

gboolean PageNotifications::on_show(WebKitWebView*, WebKitNotification* notification,
                                    gpointer data) {
  auto& self = *static_cast<PageNotifications*>(data);
  auto& state = self.state_;
  const std::weak_ptr<State> weak = state;
  auto on_action = [weak, notification](const std::string& key) {
    const auto alive = weak.lock();
    if (!alive || key != "default" || !alive->shown.contains(notification)) return;
    const auto kept = util::GObjectRef<WebKitNotification>::retain(notification);
    const auto raise = alive->raise;
    raise();
    webkit_notification_clicked(kept.get());
  };
  // Closed on the desktop, or never shown there: the page's notification closes too.
  auto on_closed = [weak, notification] {
    const auto alive = weak.lock();
    if (!alive) return;
    if (const auto kept = alive->forget(notification)) webkit_notification_close(kept.get());
  };
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed_by_page), state.get());
  auto& shown = state->shown[notification];
  shown.notification = util::GObjectRef<WebKitNotification>::retain(notification);
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  // The bus answers from the loop, never inside show().
  shown.ticket = state->desktop->show(
      DesktopNotification{title ? title : "", body ? body : "", {{"default", "Show"}}},
      std::move(on_action), std::move(on_closed));
  if (self.shown_) self.shown_();
  return TRUE;
}

}  // namespace tavelmir::platform::gtk
