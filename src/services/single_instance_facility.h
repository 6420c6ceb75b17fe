// One instance per user session: a later launch hands its working directory and command
// line to the running instance and ends with status 0.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/facility.h"

namespace tavelmir::services {

// Called in the running instance after the deep-link step of every hand-off.
using SecondLaunchCallback = std::function<void(const platform::App& app,
                                                std::span<const std::string> arguments,
                                                std::string_view working_directory)>;

// How long a later launch waits for a running instance that no longer answers.
inline constexpr int HAND_OFF_TIMEOUT_MS = 5000;

// Runs the hand-off chain in the running instance: the deep-link facility's link rule
// over the arguments, then the callback. Event-loop thread.
void run_hand_off_chain(const platform::App& app, const SecondLaunchCallback& callback,
                        std::string_view payload);

// The system part: lock, channel and listener of the first instance.
class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;
};

class SingleInstanceFacility final : public platform::Facility {
 public:
  explicit SingleInstanceFacility(SecondLaunchCallback on_second_launch)
      : on_second_launch_(std::move(on_second_launch)) {}

  std::string_view name() const override { return "single-instance"; }
  // Decides first: a later launch hands over and ends the process here.
  Status setup(platform::App& app) override;
  // Exit: the first instance releases its lock and closes its channel.
  void on_run_event(platform::App& app, platform::RunEvent event) override;

 private:
  SecondLaunchCallback on_second_launch_;
  std::unique_ptr<InstanceChannel> channel_;  // first-instance state; null otherwise
};

// Implemented per system (single_instance_win.cpp / single_instance_linux.cpp). Returns
// the first-instance state, or null for a full instance without hand-off role; a later
// launch that handed over ends the process inside.
Result<std::unique_ptr<InstanceChannel>> claim_instance(const platform::App& app,
                                                        SecondLaunchCallback callback);

}  // namespace tavelmir::services
