#include "support/recording_facility.h"

namespace tavelmir::testing {

std::string run_event_name(platform::RunEvent event) {
  switch (event) {
    case platform::RunEvent::Ready:
      return "ready";
    case platform::RunEvent::ExitRequested:
      return "exit-requested";
    case platform::RunEvent::Exit:
      return "exit";
  }
  return "unknown";
}

Result<platform::SetupOutcome> RecordingFacility::setup(platform::App& app) {
  journal_->add(name_ + " setup");
  return on_setup ? on_setup(app) : platform::SetupOutcome::Continue;
}

void RecordingFacility::on_window_created(platform::Window& window) {
  journal_->add(name_ + " window " + window.label());
  if (on_window) on_window(window);
}

void RecordingFacility::on_run_event(platform::App& app, platform::RunEvent event) {
  (void)app;
  journal_->add(name_ + " " + run_event_name(event));
}

}  // namespace tavelmir::testing
