#include "platform/win32/retry_timer.h"

#include <utility>

namespace tavelmir::platform::win32 {

void WindowRetryTimer::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  // SetTimer replaces a running timer of the same id.
  if (SetTimer(window_, id_, static_cast<UINT>(delay.count()), nullptr) == 0) {
    fire_ = nullptr;  // no window any more: nothing to retry in
    return;
  }
  fire_ = std::move(fire);
}

void WindowRetryTimer::stop() {
  if (!fire_) return;
  KillTimer(window_, id_);
  fire_ = nullptr;
}

void WindowRetryTimer::fired() {
  // Window timers repeat: this one is used once.
  KillTimer(window_, id_);
  auto fire = std::exchange(fire_, nullptr);
  if (fire) fire();
}

}  // namespace tavelmir::platform::win32
