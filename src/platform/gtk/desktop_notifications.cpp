#include "platform/gtk/desktop_notifications.h"

#include <gio/gio.h>

#include <map>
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
  std::string app_name;
  util::GObjectRef<GCancellable> cancellable =
      util::GObjectRef<GCancellable>::adopt(g_cancellable_new());
  util::GObjectRef<GDBusConnection> bus;
  guint subscription = 0;
  std::map<guint32, OnAction> waiting;  // notification id -> its actions' callback

  ~State() {
    g_cancellable_cancel(cancellable.get());
    if (subscription != 0) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
  }
};

namespace {

using State = DesktopNotifications::State;

// One notification on its way through the asynchronous calls; the state may be gone when
// an answer arrives.
struct Sending {
  std::weak_ptr<State> state;
  DesktopNotification notification;
  DesktopNotifications::OnAction on_action;
};

void fall_back_to_stderr(const DesktopNotification& notification, const char* why) {
  g_printerr("tavelmir: %s: %s (no desktop notification: %s)\n", notification.title.c_str(),
             notification.body.c_str(), why);
}

void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* member,
               GVariant* parameters, gpointer data) {
  auto* state = static_cast<State*>(data);
  guint32 id = 0;
  if (g_str_equal(member, "ActionInvoked") &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const char* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    const auto found = state->waiting.find(id);
    if (found == state->waiting.end()) return;
    const auto on_action = found->second;  // the callback may show another notification
    if (on_action) on_action(key);
  } else if (g_str_equal(member, "NotificationClosed") &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    state->waiting.erase(id);
  }
}

void subscribe(State& state) {
  if (state.subscription != 0) return;
  state.subscription = g_dbus_connection_signal_subscribe(
      state.bus.get(), nullptr, INTERFACE, nullptr, OBJECT_PATH, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_signal, &state, nullptr);
}

void on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  util::GErrorOwner error;
  const std::unique_ptr<GVariant, util::FreeWith<g_variant_unref>> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  if (!reply) {
    if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      fall_back_to_stderr(sending->notification, error.message().c_str());
    }
    return;
  }
  guint32 id = 0;
  if (g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(u)"))) {
    g_variant_get(reply.get(), "(u)", &id);
  }
  const auto state = sending->state.lock();
  if (state && sending->on_action && id != 0) state->waiting[id] = std::move(sending->on_action);
}

void notify(State& state, std::unique_ptr<Sending> sending) {
  subscribe(state);
  const DesktopNotification& n = sending->notification;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  for (const auto& action : n.actions) {
    g_variant_builder_add(&actions, "s", action.key.c_str());
    g_variant_builder_add(&actions, "s", action.label.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const util::GText body(g_markup_escape_text(n.body.c_str(), -1));
  g_dbus_connection_call(
      state.bus.get(), SERVICE, OBJECT_PATH, INTERFACE, "Notify",
      g_variant_new("(susssasa{sv}i)", state.app_name.c_str(), 0u, "", n.title.c_str(), body.get(),
                    &actions, &hints, DEFAULT_TIMEOUT),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, state.cancellable.get(), on_notified,
      sending.release());
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  util::GErrorOwner error;
  auto bus = util::GObjectRef<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
  if (!bus) {
    if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      fall_back_to_stderr(sending->notification, error.message().c_str());
    }
    return;
  }
  const auto state = sending->state.lock();
  if (!state) return;
  if (!state->bus) state->bus = std::move(bus);
  notify(*state, std::move(sending));
}

}  // namespace

DesktopNotifications::DesktopNotifications(std::string app_name)
    : state_(std::make_shared<State>()) {
  state_->app_name = std::move(app_name);
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::show(DesktopNotification notification, OnAction on_action) {
  auto sending =
      std::make_unique<Sending>(Sending{state_, std::move(notification), std::move(on_action)});
  if (state_->bus) {
    notify(*state_, std::move(sending));
    return;
  }
  // The session bus is found once, without blocking the loop.
  g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable.get(), on_bus, sending.release());
}

}  // namespace tavelmir::platform::gtk
