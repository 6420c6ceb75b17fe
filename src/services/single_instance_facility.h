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
#include "services/hand_off_payload.h"
#include "services/process_arguments.h"

namespace tavelmir::services {

// Called in the running instance after the deep-link step of every hand-off, with the
// launcher's activation token for bringing the window forward (empty when none came).
using SecondLaunchCallback =
    std::function<void(const platform::App& app, std::span<const std::string> arguments,
                       std::string_view working_directory, std::string_view activation_token)>;

// How long a later launch waits for a running instance that no longer answers.
inline constexpr int HAND_OFF_TIMEOUT_MS = 5000;

// Runs the hand-off chain in the running instance: the deep-link facility's link rule
// over the arguments, then the callback. Event-loop thread.
void run_hand_off_chain(const platform::App& app, const SecondLaunchCallback& callback,
                        const HandOff& hand_off);
// The same for a payload of the Windows hand-off message.
void run_hand_off_chain(const platform::App& app, const SecondLaunchCallback& callback,
                        std::string_view payload);

// The system part: lock, channel and listener of the first instance.
class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;
  // The instance is ending: hand-offs from now on are not run. Where the channel can say
  // so, the launch is told, and takes over once the lock is free.
  virtual void decline_hand_offs() {}
};

class SingleInstanceFacility final : public platform::Facility {
 public:
  // A later launch hands over the arguments of `arguments`, the process's own command line
  // by default.
  explicit SingleInstanceFacility(SecondLaunchCallback on_second_launch,
                                  ArgumentSource arguments = nullptr)
      : on_second_launch_(std::move(on_second_launch)), arguments_(std::move(arguments)) {}

  std::string_view name() const override { return "single-instance"; }
  // Decides first: a later launch hands its command line over and reports HandedOver.
  Result<platform::SetupOutcome> setup(platform::App& app) override;
  // Exit requested: hand-offs are declined from now on. Exit: the first instance releases
  // its lock and closes its channel.
  void on_run_event(platform::App& app, platform::RunEvent event) override;
  // This process is the first instance and holds the lock and channel.
  bool holds_instance() const { return channel_ != nullptr; }

 private:
  SecondLaunchCallback on_second_launch_;
  ArgumentSource arguments_;
  std::unique_ptr<InstanceChannel> channel_;  // first-instance state; null otherwise
};

// What claiming the instance led to.
struct InstanceClaim {
  // The first instance's lock and listener; null for a later launch, and for a full
  // instance without hand-off role (the lock is held but nobody answers on the channel).
  std::unique_ptr<InstanceChannel> channel;
  // This launch gave its working directory and command line to the running instance.
  bool handed_over = false;
  // A later launch's hand-off that did not go as it should (no answer in time, refused),
  // in words for the log; empty when it did, or for a first instance.
  std::string hand_off_trouble{};
};

// Implemented per system (single_instance_win.cpp / single_instance_linux.cpp). The channel
// keeps only a weak handle on the application, which owns the facility that owns it. A
// later launch hands over the arguments of `arguments` (the process's own when empty).
InstanceClaim claim_instance(const platform::App& app, SecondLaunchCallback callback,
                             const ArgumentSource& arguments = nullptr);

}  // namespace tavelmir::services
