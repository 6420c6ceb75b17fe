// The offline recovery's timers (platform/page/offline_recovery.h) as timers of the window
// (SetTimer): the window hands its WM_TIMER for the timer's id to `fired`.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/page/offline_recovery.h"

namespace tavelmir::platform::win32 {

// The recovery's retries and load deadlines.
inline constexpr UINT_PTR OFFLINE_RETRY_TIMER = 21;
// The wait for a download after a navigation that may have become one (offline_page.h).
inline constexpr UINT_PTR DOWNLOAD_WAIT_TIMER = 22;

class WindowRetryTimer final : public RetryTimer {
 public:
  WindowRetryTimer(HWND window, UINT_PTR id) : window_(window), id_(id) {}
  ~WindowRetryTimer() override { stop(); }
  WindowRetryTimer(const WindowRetryTimer&) = delete;
  WindowRetryTimer& operator=(const WindowRetryTimer&) = delete;

  void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
  void stop() override;
  // The window's WM_TIMER for this timer's id.
  void fired();
  UINT_PTR id() const { return id_; }

 private:
  HWND window_;
  UINT_PTR id_;
  std::function<void()> fire_;  // set while the timer runs
};

}  // namespace tavelmir::platform::win32
