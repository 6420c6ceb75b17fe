#include "services/single_instance_facility.h"

#include "services/deep_link_facility.h"
#include "services/hand_off_payload.h"
#include "services/log_folder.h"
#include "services/shell_log.h"

namespace tavelmir::services {

void run_hand_off_chain(const platform::App& app, const SecondLaunchCallback& callback,
                        const HandOff& hand_off) {
  app.check_loop_thread("the hand-off chain");
  if (const auto deep_links = app.facility<DeepLinkFacility>()) {
    deep_links->accept_link_arguments(hand_off.arguments);
  }
  if (callback) {
    callback(app, hand_off.arguments, hand_off.working_directory, hand_off.activation_token);
  }
}

void run_hand_off_chain(const platform::App& app, const SecondLaunchCallback& callback,
                        std::string_view payload) {
  run_hand_off_chain(app, callback, decode_hand_off_payload(payload));
}

namespace {

// A later launch's own line in the running instance's log: it has no log of its own.
void note_in_log(const platform::App& app, const std::string& trouble) {
  const auto folder = log_folder(app.context().config.identifier);
  if (!folder) return;
  if (auto log = ShellLog::open(*folder)) log->write("later launch: " + trouble);
}

}  // namespace

Result<platform::SetupOutcome> SingleInstanceFacility::setup(platform::App& app) {
  auto claim = claim_instance(app, on_second_launch_, arguments_);
  if (claim.handed_over) {
    if (!claim.hand_off_trouble.empty()) note_in_log(app, claim.hand_off_trouble);
    return platform::SetupOutcome::HandedOver;
  }
  channel_ = std::move(claim.channel);
  return platform::SetupOutcome::Continue;
}

void SingleInstanceFacility::on_run_event(platform::App& /*app*/, platform::RunEvent event) {
  if (!channel_) return;
  if (event == platform::RunEvent::ExitRequested) channel_->decline_hand_offs();
  if (event == platform::RunEvent::Exit) channel_.reset();  // releases lock, closes channel
}

}  // namespace tavelmir::services
