#include "platform/gtk/network_monitor.h"

#include <utility>

namespace tavelmir::platform::gtk {

GioNetworkMonitor::GioNetworkMonitor()
    : monitor_(util::GObjectRef<GNetworkMonitor>::retain(g_network_monitor_get_default())) {}

GioNetworkMonitor::~GioNetworkMonitor() {
  if (monitor_) g_signal_handlers_disconnect_by_data(monitor_.get(), this);
}

void GioNetworkMonitor::watch(std::function<void()> changed) {
  changed_ = std::move(changed);
  if (!monitor_) return;
  // Emitted on the main context of the thread that made the monitor: the loop thread.
  g_signal_connect(monitor_.get(), "network-changed", G_CALLBACK(on_network_changed), this);
}

void GioNetworkMonitor::on_network_changed(GNetworkMonitor*, gboolean, gpointer self) {
  // Also when the network goes: a retry then fails at once and the timer goes on.
  auto& watcher = *static_cast<GioNetworkMonitor*>(self);
  if (watcher.changed_) watcher.changed_();
}

}  // namespace tavelmir::platform::gtk
