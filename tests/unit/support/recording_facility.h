// A facility that writes what happens to it into a journal shared by a test.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/facility.h"

namespace tavelmir::testing {

class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

std::string run_event_name(platform::RunEvent event);

// Journal entries: "<name> setup", "<name> window <label>", "<name> ready",
// "<name> exit-requested", "<name> exit".
class RecordingFacility : public platform::Facility {
 public:
  RecordingFacility(std::string name, std::shared_ptr<Journal> journal)
      : name_(std::move(name)), journal_(std::move(journal)) {}

  std::string_view name() const override { return name_; }
  Result<platform::SetupOutcome> setup(platform::App& app) override;
  void on_window_created(platform::Window& window) override;
  void on_run_event(platform::App& app, platform::RunEvent event) override;

  // Optional extra work, run after the journal entry; its answer is the set-up's.
  std::function<Result<platform::SetupOutcome>(platform::App&)> on_setup;
  std::function<void(platform::Window&)> on_window;

 private:
  std::string name_;
  std::shared_ptr<Journal> journal_;
};

// A second facility type, for lookups by type.
class OtherFacility : public platform::Facility {
 public:
  std::string_view name() const override { return "other"; }
  Result<platform::SetupOutcome> setup(platform::App&) override {
    return platform::SetupOutcome::Continue;
  }
};

}  // namespace tavelmir::testing
