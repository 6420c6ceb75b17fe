#include "platform/gtk/launcher_entry.h"

#include <gio/gio.h>

#include <utility>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {
namespace {

constexpr const char* INTERFACE = "com.canonical.Unity.LauncherEntry";
// Docks match the application's URI in the signal, not the path it comes from.
constexpr const char* OBJECT_PATH = "/com/canonical/unity/launcherentry/tavelmir";

}  // namespace

struct LauncherEntry::State {
  std::string app_uri;
  util::GObjectRef<GCancellable> cancellable =
      util::GObjectRef<GCancellable>::adopt(g_cancellable_new());
  util::GObjectRef<GDBusConnection> bus;
  bool connecting = false;
  bool failed = false;   // no session bus: nothing is sent
  bool pending = false;  // a state waits for the bus
  std::uint32_t count = 0;
  bool urgent = false;

  ~State() { g_cancellable_cancel(cancellable.get()); }

  void send() {
    pending = false;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count",
                          g_variant_new_int64(static_cast<gint64>(count)));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
    g_variant_builder_add(&properties, "{sv}", "urgent", g_variant_new_boolean(urgent));
    util::GErrorOwner error;
    if (!g_dbus_connection_emit_signal(bus.get(), nullptr, OBJECT_PATH, INTERFACE, "Update",
                                       g_variant_new("(sa{sv})", app_uri.c_str(), &properties),
                                       error.out())) {
      g_printerr("tavelmir: the dock's count could not be sent: %s\n", error.message().c_str());
    }
  }
};

namespace {

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  // Owned by the call: the entry may be gone, which cancelled it.
  std::unique_ptr<std::weak_ptr<LauncherEntry::State>> weak(
      static_cast<std::weak_ptr<LauncherEntry::State>*>(data));
  util::GErrorOwner error;
  auto bus = util::GObjectRef<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
  const auto state = weak->lock();
  if (!state) return;
  state->connecting = false;
  if (!bus) {
    state->failed = true;
    g_printerr("tavelmir: no session bus for the dock's count: %s\n", error.message().c_str());
    return;
  }
  state->bus = std::move(bus);
  if (state->pending) state->send();
}

}  // namespace

LauncherEntry::LauncherEntry(const std::string& desktop_id) : state_(std::make_shared<State>()) {
  state_->app_uri = "application://" + desktop_id + ".desktop";
}

LauncherEntry::~LauncherEntry() = default;

void LauncherEntry::update(std::uint32_t count, bool urgent) {
  state_->count = count;
  state_->urgent = urgent;
  state_->pending = true;
  if (state_->bus) {
    state_->send();
  } else if (!state_->connecting && !state_->failed) {
    state_->connecting = true;
    g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable.get(), on_bus,
              new std::weak_ptr<State>(state_));
  }
}

}  // namespace tavelmir::platform::gtk
