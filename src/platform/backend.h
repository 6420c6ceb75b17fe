// What a back end (gtk, win32, headless) provides to the portable window shell.
// Only the platform layer and the program's entry point (which picks the back end) use this
// header; shell logic and facilities talk to App and Window.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "config/app_context.h"
#include "config/window_declaration.h"
#include "platform/command_bridge.h"
#include "platform/result.h"
#include "platform/types.h"

namespace tavelmir::platform {

// Callbacks from a native window to the portable core. The back end calls them on the
// event-loop thread.
struct NativeWindowCallbacks {
  NavigationHook navigation;  // main-frame navigations; never empty
  NewWindowHook new_window;   // new-window requests; never empty
  // A page's command bridge request: the URL of the document that sent it, as the engine
  // reports it, and the request's text; returns the reply for the page. Never empty.
  std::function<CommandReply(const url::Url& page, std::string_view request)> command;
  // Moved, resized, close requested (the back end destroys the window after the callback
  // returns: closing is never vetoed) and destroyed (the last call for this window).
  std::function<void(const WindowEvent&)> event;
};

// One native window with its web view. Used on the event-loop thread only.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual Status show() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  // set_focus with a launcher's activation token (never empty).
  virtual Status activate(const std::string& activation_token) = 0;
  virtual Status navigate(const url::Url& url) = 0;
  virtual Status set_position(PhysicalPosition outer_position) = 0;
  virtual Status set_size(PhysicalSize inner_size) = 0;
  virtual Status maximize() = 0;
  virtual Status close() = 0;  // as if the user closed it
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_visible() const = 0;
  virtual Result<PhysicalSize> inner_size() const = 0;
  virtual Result<PhysicalPosition> outer_position() const = 0;
  virtual Result<double> scale_factor() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Creates the event loop and the back end's built-in features.
  virtual Status init(const config::AppContext& context) = 0;
  // Runs the event loop on the calling thread; calls on_ready once when it runs.
  // Returns the status passed to quit().
  virtual int run(std::function<void()> on_ready) = 0;
  virtual void quit(int status) = 0;
  // Queues a task to the event-loop thread. Safe from any thread.
  virtual void post(std::function<void()> task) = 0;
  virtual bool is_loop_thread() const = 0;
  virtual Result<std::unique_ptr<NativeWindow>> create_window(
      const config::WindowDeclaration& declaration, const config::AppContext& context,
      NativeWindowCallbacks callbacks) = 0;
  virtual Result<std::vector<Monitor>> monitors() const = 0;
};

// The back end this build links: gtk on Linux, win32 on Windows.
std::unique_ptr<Backend> make_native_backend();

}  // namespace tavelmir::platform
