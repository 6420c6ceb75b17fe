// The offline recovery's timer (platform/offline_recovery.h) as a timer of the window
// (SetTimer): the window hands its WM_TIMER for OFFLINE_RETRY_TIMER to `fired`.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/offline_recovery.h"

namespace tavelmir::platform::win32 {

inline constexpr UINT_PTR OFFLINE_RETRY_TIMER = 21;

class WindowRetryTimer final : public RetryTimer {
 public:
  explicit WindowRetryTimer(HWND window) : window_(window) {}
  ~WindowRetryTimer() override { stop(); }
  WindowRetryTimer(const WindowRetryTimer&) = delete;
  WindowRetryTimer& operator=(const WindowRetryTimer&) = delete;

  void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
  void stop() override;
  // The window's WM_TIMER for OFFLINE_RETRY_TIMER.
  void fired();

 private:
  HWND window_;
  std::function<void()> fire_;  // set while the timer runs
};

}  // namespace tavelmir::platform::win32
