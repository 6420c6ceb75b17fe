// Brings windows back where the user left them: the geometry records of the window-state
// file, restored when a window is created, kept up to date from the window's events and
// written back when the application exits.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/app.h"
#include "platform/facility.h"
#include "services/window_state.h"
#include "util/result.h"

namespace tavelmir::services {

class WindowStateFacility final : public platform::Facility {
 public:
  // The folder of the state file, resolved each time the file is read or written.
  using FolderSource = std::function<Result<std::filesystem::path>(const platform::App&)>;

  // By default the folder is the application's folder in the user's roaming data.
  WindowStateFacility(GeometryAspects aspects, std::string file_name,
                      FolderSource folder = nullptr);

  std::string_view name() const override { return "window-state"; }
  // Reads the file into the cache; a file that cannot be read gives an empty cache.
  Result<platform::SetupOutcome> setup(platform::App& app) override;
  // Restores the window's geometry, then follows its events.
  void on_window_created(platform::Window& window) override;
  // Exit: saves every record; a failure is not reported.
  void on_run_event(platform::App& app, platform::RunEvent event) override;
  std::span<const std::string_view> commands() const override { return COMMANDS; }

  // Updates the records of the windows that still exist, then writes every record, also
  // those of windows not opened in this run. Event-loop thread.
  Status save(const platform::App& app, GeometryAspects aspects);
  // Applies the window's saved record (see restore_window). Event-loop thread.
  Status restore(const platform::Window& window, GeometryAspects aspects);
  GeometryAspects aspects() const { return state_->aspects; }
  std::string_view file_name() const { return state_->file_name; }
  // A copy of the cache.
  GeometryMap records() const { return state_->cache.snapshot(); }

 private:
  static constexpr std::array<std::string_view, 3> COMMANDS = {"save_window_state", "restore_state",
                                                               "filename"};
  // Shared with the window event handlers, which hold no reference to the application.
  struct State {
    State(GeometryAspects aspects, std::string file_name, FolderSource folder)
        : aspects(aspects), file_name(std::move(file_name)), folder(std::move(folder)) {}
    GeometryAspects aspects;
    std::string file_name;
    FolderSource folder;
    GeometryCache cache;
    RestoreGuard guard;
    MaximisedPlaces maximised_places;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tavelmir::services
