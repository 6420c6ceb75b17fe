#include "platform/gtk/resume_watch.h"

#include <utility>

namespace tavelmir::platform::gtk {

ResumeWatch::ResumeWatch(std::function<void()> resumed)
    : resumed_(std::move(resumed)),
      cancellable_(util::GObjectRef<GCancellable>::adopt(g_cancellable_new())) {
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_.get(), on_bus, this);
}

ResumeWatch::~ResumeWatch() {
  // A connection still being made reports G_IO_ERROR_CANCELLED and touches nothing of this.
  g_cancellable_cancel(cancellable_.get());
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void ResumeWatch::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  util::GErrorOwner error;
  auto bus = util::GObjectRef<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
  if (!bus) return;  // no system bus (a container, a minimal session), or cancelled
  auto* self = static_cast<ResumeWatch*>(data);
  self->bus_ = std::move(bus);
  // Delivered on the main context this runs on: the loop thread's.
  self->subscription_ = g_dbus_connection_signal_subscribe(
      self->bus_.get(), "org.freedesktop.login1", "org.freedesktop.login1.Manager",
      "PrepareForSleep", "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
      self, nullptr);
}

void ResumeWatch::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar*, GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean going_to_sleep = TRUE;
  g_variant_get(parameters, "(b)", &going_to_sleep);
  if (going_to_sleep) return;
  static_cast<ResumeWatch*>(data)->resumed_();
}

}  // namespace tavelmir::platform::gtk
