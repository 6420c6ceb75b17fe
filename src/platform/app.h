// The window shell's application: builder, clonable handle, windows by label, events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/app_context.h"
#include "config/window_declaration.h"
#include "platform/facility.h"
#include "platform/types.h"
#include "util/result.h"

namespace tavelmir::platform {

class AppCore;  // shared state behind every App and Window handle
class Backend;
class App;

// A handle to a window, looked up by label. Requests made off the event-loop thread are
// queued to it (and then report success); on the loop thread they run at once.
// Every request fails once the window is gone. A Window does not keep the application
// alive: after the application has ended, every request fails too.
class Window {
 public:
  const std::string& label() const noexcept { return label_; }
  Status show() const;
  Status unminimize() const;
  Status set_focus() const;
  // set_focus with the activation token a launcher gave a later launch, which lets the
  // system bring the window forward where it would otherwise only mark it.
  Status activate(std::string activation_token) const;
  Status navigate(const url::Url& url) const;
  Status set_position(PhysicalPosition outer_position) const;
  Status set_size(PhysicalSize inner_size) const;
  Status maximize() const;
  Status close() const;
  // Asks the user in a dialog parented to the window (NativeWindow::ask). Loop thread only.
  Status ask(const Question& question, std::function<void(QuestionAnswer)> answered) const;
  Result<bool> is_minimized() const;
  Result<bool> is_maximized() const;
  Result<bool> is_visible() const;
  Result<PhysicalSize> inner_size() const;
  Result<PhysicalPosition> outer_position() const;
  Result<std::vector<Monitor>> available_monitors() const;
  // Subscribes to moved / resized / close-requested / destroyed events.
  void on_event(std::function<void(const WindowEvent&)> handler) const;

  Window(std::weak_ptr<AppCore> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}

 private:
  std::weak_ptr<AppCore> core_;
  std::string label_;
};

// Asked for each permission request of a page in the window, with the window to parent a
// question to; the reply may come later.
using WindowPermissionHook =
    std::function<void(const Window&, const PermissionRequest&, PermissionReply)>;

// Builds one window with its web view from a declaration.
class WindowBuilder {
 public:
  WindowBuilder& on_navigation(NavigationHook hook);
  WindowBuilder& on_new_window(NewWindowHook hook);
  // Without a permission hook every request is denied. `known`: the notification answers
  // the window's pages see from the start.
  WindowBuilder& on_permission(WindowPermissionHook hook, NotificationPermissions known = {});
  // Creates the native window (hidden unless declared visible), registers it under its
  // label and runs every facility's window-created hook. Event-loop thread only.
  Result<Window> build();

  WindowBuilder(std::shared_ptr<AppCore> core, config::WindowDeclaration declaration);

 private:
  std::shared_ptr<AppCore> core_;
  config::WindowDeclaration declaration_;
  NavigationHook navigation_;
  NewWindowHook new_window_;
  WindowPermissionHook permission_;
  NotificationPermissions notification_permissions_;
};

using ListenerId = std::uint64_t;
using SetupHook = std::function<Status(App&)>;

class WeakApp;

// The clonable application handle. Copies share one application and keep it alive; what a
// facility keeps for later (threads, listeners, callbacks) holds a WeakApp instead.
class App {
 public:
  const config::AppContext& context() const;
  // The back end's web engine and its version (Backend::engine_version).
  std::string engine_version() const;
  std::optional<Window> get_window(std::string_view label) const;
  // Fails when the label is taken.
  Result<WindowBuilder> window_builder(const config::WindowDeclaration& declaration) const;
  // The folder a window of this declaration keeps its web view profile in
  // (web_profile_folder.h); none when nothing is kept on disk.
  Result<std::optional<std::filesystem::path>> web_profile_folder(
      const config::WindowDeclaration& declaration) const;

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

  // Queues a task to the event-loop thread; it never runs inside this call. Any thread.
  void post(std::function<void()> task) const;
  bool is_loop_thread() const;
  // Stops the process when not on the event-loop thread, in test and debug builds only
  // (util/thread_checker.h): for work the thread rules keep on that thread.
  void check_loop_thread(std::string_view what) const;

  // Runs the event loop on the calling thread: calls the start-up hook once when the loop
  // is ready and returns the loop's exit status. A failing hook stops the loop and is
  // returned as "error encountered during setup hook: " + its text.
  Result<int> run();
  // Ends the event loop with a status. Any thread.
  void exit(int status) const;

  // A handle that does not keep the application alive.
  WeakApp downgrade() const;

 private:
  friend class AppBuilder;
  friend class AppCore;
  friend class WeakApp;
  explicit App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  std::shared_ptr<AppCore> core_;
};

// A non-owning application handle; lock() gives an App while the application lives.
class WeakApp {
 public:
  WeakApp() = default;
  std::optional<App> lock() const;

 private:
  friend class App;
  explicit WeakApp(std::weak_ptr<AppCore> core) : core_(std::move(core)) {}

  std::weak_ptr<AppCore> core_;
};

// A later launch that gave its command line to the running instance: it builds nothing more
// and its process ends with status 0.
struct HandedOver {};
using BuildOutcome = std::variant<App, HandedOver>;

class AppBuilder {
 public:
  explicit AppBuilder(std::unique_ptr<Backend> backend);
  ~AppBuilder();
  AppBuilder(AppBuilder&&) noexcept;
  AppBuilder& operator=(AppBuilder&&) noexcept;
  AppBuilder& facility(std::shared_ptr<Facility> facility);
  AppBuilder& setup(SetupHook hook);
  // Sets the facilities up in registration order, then creates the event loop (back end
  // init): a facility's hand-over ends the build with HandedOver before the back end has
  // started (everything built so far is released first); the first failure, of a facility
  // or of the back end, ends it with its error.
  Result<BuildOutcome> build(config::AppContext context) &&;

 private:
  std::unique_ptr<Backend> backend_;
  std::vector<std::shared_ptr<Facility>> facilities_;
  SetupHook setup_hook_;
};

}  // namespace tavelmir::platform
