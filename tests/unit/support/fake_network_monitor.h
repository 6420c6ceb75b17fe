// A NetworkMonitor whose change a test reports by calling the function it hands out.
#pragma once

#include <functional>
#include <utility>

#include "platform/page/offline_recovery.h"

namespace tavelmir::testing {

struct FakeNetworkMonitor final : platform::NetworkMonitor {
  // `changed` holds the watcher's call while the monitor lives; empty afterwards.
  explicit FakeNetworkMonitor(std::function<void()>& changed) : changed(changed) {}
  ~FakeNetworkMonitor() override { changed = nullptr; }
  void watch(std::function<void()> callback) override { changed = std::move(callback); }
  std::function<void()>& changed;
};

}  // namespace tavelmir::testing
