#include "platform/gtk/desktop_notifications.h"

#include <gio/gio.h>

#include <map>
#include <string_view>
#include <utility>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* OBJECT_PATH = "/org/freedesktop/Notifications";
constexpr const char* INTERFACE = "org.freedesktop.Notifications";
constexpr int DEFAULT_TIMEOUT = -1;  // the service's own

}  // namespace

struct DesktopNotifications::State {
  struct Shown {
    guint32 id = 0;     // the service's; 0 while Notify is on its way
    std::string owner;  // the unique bus name of the service that gave the id
    bool close_wanted = false;
    OnAction on_action;
    OnClosed on_closed;
  };

  NotificationSender sender;
  util::GObjectRef<GCancellable> cancellable =
      util::GObjectRef<GCancellable>::adopt(g_cancellable_new());
  util::GObjectRef<GDBusConnection> bus;
  // The service's unique bus name, and the subscription to the signals it sends: nobody
  // else on the bus can pick an action or close a notification.
  std::string owner;
  guint subscription = 0;
  Ticket last_ticket = 0;
  std::map<Ticket, Shown> shown;  // those with callbacks or a close asked for

  ~State() {
    g_cancellable_cancel(cancellable.get());
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
  }

  // The notification the service `sender` (a unique bus name) knows as `id`.
  std::map<Ticket, Shown>::iterator find_id(guint32 id, std::string_view sender) {
    for (auto it = shown.begin(); it != shown.end(); ++it) {
      if (it->second.id == id && it->second.owner == sender) return it;
    }
    return shown.end();
  }
};

namespace {

using State = DesktopNotifications::State;
using Ticket = DesktopNotifications::Ticket;

// One notification on its way through the asynchronous calls; the state may be gone when
// an answer arrives.
struct Sending {
  std::weak_ptr<State> state;
  Ticket ticket;
  DesktopNotification notification;
};

void close_on_bus(State& state, guint32 id) {
  g_dbus_connection_call(state.bus.get(), SERVICE, OBJECT_PATH, INTERFACE, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         state.cancellable.get(), nullptr, nullptr);
}

// Not shown: the owner hears it was closed, or the user reads it on standard error.
void not_shown(const Sending& sending, const char* why) {
  DesktopNotifications::OnClosed on_closed;
  if (const auto state = sending.state.lock()) {
    const auto found = state->shown.find(sending.ticket);
    if (found != state->shown.end()) {
      const bool closed_already = found->second.close_wanted;
      on_closed = std::move(found->second.on_closed);
      state->shown.erase(found);
      if (closed_already) return;
    }
  }
  if (on_closed) return on_closed();
  g_printerr("tavelmir: %s: %s (no desktop notification: %s)\n", sending.notification.title.c_str(),
             sending.notification.body.c_str(), why);
}

void on_signal(GDBusConnection*, const char* sender, const char*, const char*, const char* member,
               GVariant* parameters, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (sender == nullptr) return;
  guint32 id = 0;
  if (g_str_equal(member, "ActionInvoked") &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const char* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    const auto found = state->find_id(id, sender);
    if (found == state->shown.end()) return;
    const auto on_action = found->second.on_action;  // the callback may show or close others
    if (on_action) on_action(key);
  } else if (g_str_equal(member, "NotificationClosed") &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    const auto found = state->find_id(id, sender);
    if (found == state->shown.end()) return;
    const auto on_closed = std::move(found->second.on_closed);
    state->shown.erase(found);
    if (on_closed) on_closed();
  }
}

// Follows the signals of `owner` only; a new owner (the service started again) replaces the
// old one.
void subscribe(State& state, const std::string& owner) {
  if (owner.empty() || (state.subscription != 0 && state.owner == owner)) return;
  if (state.subscription != 0)
    g_dbus_connection_signal_unsubscribe(state.bus.get(), state.subscription);
  state.owner = owner;
  state.subscription = g_dbus_connection_signal_subscribe(
      state.bus.get(), owner.c_str(), INTERFACE, nullptr, OBJECT_PATH, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_signal, &state, nullptr);
}

void on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  util::GErrorOwner error;
  const auto reply =
      util::GObjectRef<GDBusMessage>::adopt(g_dbus_connection_send_message_with_reply_finish(
          G_DBUS_CONNECTION(bus), result, error.out()));
  if (!reply || g_dbus_message_to_gerror(reply.get(), error.out())) {
    if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      not_shown(*sending, error.message().c_str());
    }
    return;
  }
  guint32 id = 0;
  GVariant* body = g_dbus_message_get_body(reply.get());
  if (body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(u)"))) {
    g_variant_get(body, "(u)", &id);
  }
  const char* sender = g_dbus_message_get_sender(reply.get());
  const auto state = sending->state.lock();
  if (!state) return;
  const auto found = state->shown.find(sending->ticket);
  if (found == state->shown.end()) return;
  if (found->second.close_wanted || id == 0 || sender == nullptr) {
    if (id != 0) close_on_bus(*state, id);
    state->shown.erase(found);
    return;
  }
  found->second.id = id;
  found->second.owner = sender;
  subscribe(*state, sender);  // the service answered from another name than it had
}

// Text the service takes: a D-Bus string must be valid UTF-8.
std::string valid_text(const std::string& text) {
  const util::GText valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
  return valid.get();
}

void send_notify(State& state, std::unique_ptr<Sending> sending) {
  const DesktopNotification& n = sending->notification;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  for (const auto& action : n.actions) {
    g_variant_builder_add(&actions, "s", valid_text(action.key).c_str());
    g_variant_builder_add(&actions, "s", valid_text(action.label).c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!state.sender.desktop_entry.empty()) {
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(valid_text(state.sender.desktop_entry).c_str()));
  }
  const util::GText body(g_markup_escape_text(valid_text(n.body).c_str(), -1));
  const auto message = util::GObjectRef<GDBusMessage>::adopt(
      g_dbus_message_new_method_call(SERVICE, OBJECT_PATH, INTERFACE, "Notify"));
  g_dbus_message_set_body(
      message.get(),
      g_variant_new("(susssasa{sv}i)", valid_text(state.sender.app_name).c_str(), 0u,
                    valid_text(state.sender.icon).c_str(), valid_text(n.title).c_str(), body.get(),
                    &actions, &hints, DEFAULT_TIMEOUT));
  g_dbus_connection_send_message_with_reply(
      state.bus.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, -1, nullptr,
      state.cancellable.get(), on_notified, sending.release());
}

// Who owns the service's name now; a service started on demand has no owner until the
// Notify call starts it, and its answer names it.
void on_owner(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  util::GErrorOwner error;
  const std::unique_ptr<GVariant, util::FreeWith<g_variant_unref>> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  const auto state = sending->state.lock();
  if (!state) return;
  if (reply) {
    const char* owner = nullptr;
    g_variant_get(reply.get(), "(&s)", &owner);
    subscribe(*state, owner);
  }
  send_notify(*state, std::move(sending));
}

// Subscribed to the owner before the call, so that no signal about the notification can
// come before the subscription.
void notify(State& state, std::unique_ptr<Sending> sending) {
  if (state.subscription != 0) return send_notify(state, std::move(sending));
  g_dbus_connection_call(state.bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", SERVICE),
                         G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, state.cancellable.get(),
                         on_owner, sending.release());
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  util::GErrorOwner error;
  auto bus = util::GObjectRef<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
  if (!bus) {
    if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      not_shown(*sending, error.message().c_str());
    }
    return;
  }
  const auto state = sending->state.lock();
  if (!state) return;
  if (!state->bus) state->bus = std::move(bus);
  notify(*state, std::move(sending));
}

}  // namespace

DesktopNotifications::DesktopNotifications(NotificationSender sender)
    : state_(std::make_shared<State>()) {
  state_->sender = std::move(sender);
}

DesktopNotifications::~DesktopNotifications() = default;

DesktopNotifications::Ticket DesktopNotifications::show(DesktopNotification notification,
                                                        OnAction on_action, OnClosed on_closed) {
  const Ticket ticket = ++state_->last_ticket;
  if (on_action || on_closed) {
    state_->shown[ticket] = State::Shown{0, {}, false, std::move(on_action), std::move(on_closed)};
  }
  auto sending = std::make_unique<Sending>(Sending{state_, ticket, std::move(notification)});
  if (state_->bus) {
    notify(*state_, std::move(sending));
  } else {
    // The session bus is found once, without blocking the loop.
    g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable.get(), on_bus, sending.release());
  }
  return ticket;
}

void DesktopNotifications::close(Ticket ticket) {
  const auto found = state_->shown.find(ticket);
  if (found == state_->shown.end()) return;
  if (found->second.id == 0) {
    // Closed as soon as the service names it; nothing more is heard of it.
    found->second.close_wanted = true;
    found->second.on_action = nullptr;
    found->second.on_closed = nullptr;
    return;
  }
  close_on_bus(*state_, found->second.id);
  state_->shown.erase(found);
}

}  // namespace tavelmir::platform::gtk
