// The system's network changes (platform/page/offline_recovery.h) from the network list manager's
// INetworkListManagerEvents::ConnectivityChanged. The event is posted to the window as
// NETWORK_CHANGED_MESSAGE, which the window hands to `changed`. Where the manager is missing
// or takes no sink, nothing is reported and the timer alone recovers.
//
// (NotifyNetworkConnectivityHintChange would do as well, but neither the mingw-w64 headers
// nor Wine have it; the network list manager is in both.)
#pragma once

#include <windows.h>

// The network list manager and the connection points WIN32_LEAN_AND_MEAN leaves out.
#include <netlistmgr.h>
#include <objbase.h>
#include <ocidl.h>

#include <functional>

#include "platform/page/offline_recovery.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/window_messages.h"

namespace tavelmir::platform::win32 {

class NetworkListMonitor final : public NetworkMonitor {
 public:
  // Call on the window's thread, with COM initialised there.
  explicit NetworkListMonitor(HWND window);
  ~NetworkListMonitor() override;
  NetworkListMonitor(const NetworkListMonitor&) = delete;
  NetworkListMonitor& operator=(const NetworkListMonitor&) = delete;

  void watch(std::function<void()> changed) override;
  // The window's NETWORK_CHANGED_MESSAGE.
  void changed() const;

 private:
  HWND window_;
  std::function<void()> changed_;
  ComPtr<IConnectionPoint> connection_point_;
  DWORD cookie_ = 0;
};

}  // namespace tavelmir::platform::win32
