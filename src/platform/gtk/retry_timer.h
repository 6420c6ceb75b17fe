// The offline recovery's timer (platform/page/offline_recovery.h) as a GLib timeout source on
// the loop's default main context.
#pragma once

#include <functional>

#include "platform/page/offline_recovery.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

class GlibRetryTimer final : public RetryTimer {
 public:
  GlibRetryTimer() = default;
  ~GlibRetryTimer() override { stop(); }
  GlibRetryTimer(const GlibRetryTimer&) = delete;
  GlibRetryTimer& operator=(const GlibRetryTimer&) = delete;

  void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
  void stop() override;

 private:
  static gboolean on_timeout(gpointer self);

  util::GSourceRef source_;  // the timeout still to come
  std::function<void()> fire_;
};

}  // namespace tavelmir::platform::gtk
