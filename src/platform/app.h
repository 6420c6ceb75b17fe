// The window shell's application: builder, clonable handle, windows by label, events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "platform/backend.h"
#include "platform/facility.h"
#include "platform/result.h"
#include "platform/types.h"

namespace tavelmir::platform {

class AppCore;  // shared state behind every App and Window handle
class App;

// A handle to a window, looked up by label. Requests made off the event-loop thread are
// queued to it (and then report success); on the loop thread they run at once.
// Every request fails once the window is gone.
class Window {
 public:
  const std::string& label() const noexcept { return label_; }
  Status show() const;
  Status unminimize() const;
  Status set_focus() const;
  Status navigate(const url::Url& url) const;
  Status set_position(PhysicalPosition outer_position) const;
  Status set_size(PhysicalSize inner_size) const;
  Status maximize() const;
  Status close() const;
  Result<bool> is_minimized() const;
  Result<bool> is_maximized() const;
  Result<bool> is_visible() const;
  Result<PhysicalSize> inner_size() const;
  Result<PhysicalPosition> outer_position() const;
  Result<std::vector<Monitor>> available_monitors() const;
  // Subscribes to moved / resized / close-requested / destroyed events.
  void on_event(std::function<void(const WindowEvent&)> handler) const;

  Window(std::shared_ptr<AppCore> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}

 private:
  std::shared_ptr<AppCore> core_;
  std::string label_;
};

// Builds one window with its web view from a declaration.
class WindowBuilder {
 public:
  WindowBuilder& on_navigation(NavigationHook hook);
  WindowBuilder& on_new_window(NewWindowHook hook);
  // Creates the native window (hidden unless declared visible), registers it under its
  // label and runs every facility's window-created hook. Event-loop thread only.
  Result<Window> build();

  WindowBuilder(std::shared_ptr<AppCore> core, config::WindowDeclaration declaration);

 private:
  std::shared_ptr<AppCore> core_;
  config::WindowDeclaration declaration_;
  NavigationHook navigation_;
  NewWindowHook new_window_;
};

using ListenerId = std::uint64_t;
using SetupHook = std::function<Status(App&)>;

// The clonable application handle. Copies share one application.
class App {
 public:
  const config::AppContext& context() const;
  std::optional<Window> get_window(std::string_view label) const;
  // Fails when the label is taken.
  Result<WindowBuilder> window_builder(const config::WindowDeclaration& declaration) const;

  // Calls every listener of the event synchronously, on the calling thread.
  void emit(std::string_view event, std::string_view payload_json) const;
  ListenerId listen(std::string event, std::function<void(const AppEvent&)> handler) const;
  void unlisten(ListenerId id) const;

  // The registered facility of type F, or null.
  template <class F>
  std::shared_ptr<F> facility() const {
    for (const auto& f : facilities()) {
      if (auto typed = std::dynamic_pointer_cast<F>(f)) return typed;
    }
    return nullptr;
  }
  const std::vector<std::shared_ptr<Facility>>& facilities() const;

  // Runs the event loop on the calling thread: calls the start-up hook once when the loop
  // is ready and returns the loop's exit status. A failing hook stops the loop and is
  // returned as "error encountered during setup hook: " + its text.
  Result<int> run();
  // Ends the event loop with a status. Any thread.
  void exit(int status) const;
  // Ends the process now with a status after the back end's clean-up (a later launch that
  // handed over). Never returns.
  [[noreturn]] void end_process(int status) const;

  Backend& backend() const;
  explicit App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}
  const std::shared_ptr<AppCore>& core() const { return core_; }

 private:
  std::shared_ptr<AppCore> core_;
};

class AppBuilder {
 public:
  explicit AppBuilder(std::unique_ptr<Backend> backend);
  AppBuilder& facility(std::shared_ptr<Facility> facility);
  AppBuilder& setup(SetupHook hook);
  // Creates the event loop (back end init), then sets the facilities up in registration
  // order; the first failure ends the build with its error.
  Result<App> build(config::AppContext context) &&;

 private:
  std::unique_ptr<Backend> backend_;
  std::vector<std::shared_ptr<Facility>> facilities_;
  SetupHook setup_hook_;
};

}  // namespace tavelmir::platform
