// A RetryTimer that fires only when a test says so, and remembers every delay it was
// started with.
#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "platform/page/offline_recovery.h"

namespace tavelmir::testing {

struct FakeTimer final : platform::RetryTimer {
  struct State {
    std::function<void()> fire;  // the pending call; empty when none
    std::vector<std::chrono::milliseconds> started;
  };
  explicit FakeTimer(State& state) : state(state) {}
  ~FakeTimer() override { state.fire = nullptr; }
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
    state.started.push_back(delay);
    state.fire = std::move(fire);
  }
  void stop() override { state.fire = nullptr; }
  State& state;
};

}  // namespace tavelmir::testing
