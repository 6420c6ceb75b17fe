// The system's network changes (platform/page/offline_recovery.h) from GIO's default
// GNetworkMonitor: NetworkManager's view when it runs, else the kernel's routes (netlink).
#pragma once

#include <gio/gio.h>

#include <functional>

#include "platform/page/offline_recovery.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

class GioNetworkMonitor final : public NetworkMonitor {
 public:
  GioNetworkMonitor();
  ~GioNetworkMonitor() override;
  GioNetworkMonitor(const GioNetworkMonitor&) = delete;
  GioNetworkMonitor& operator=(const GioNetworkMonitor&) = delete;

  void watch(std::function<void()> changed) override;

 private:
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);

  util::GObjectRef<GNetworkMonitor> monitor_;
  std::function<void()> changed_;
};

}  // namespace tavelmir::platform::gtk
