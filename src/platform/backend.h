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
#include "platform/types.h"
#include "util/result.h"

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
  // The user's session is ending and the system may end the process as soon as this
  // returns: the facilities hear Exit inside the call, and the loop ends after it. Called
  // by back ends whose system tells each top-level window (Win32); any number of times,
  // from any window: only the first call counts.
  std::function<void()> session_ending;
  // A page's permission request, with the requesting document's origin as the engine
  // reports it. Never empty; it may answer later, after asking the user.
  PermissionHook permission;
  // The notification answers pages know from the start (WebKitGTK tells them before any
  // request; where the engine has no such list, the hook answers each request).
  NotificationPermissions notification_permissions;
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
  // Shows the question in a dialog parented to the window and returns at once; `answered`
  // runs once on the loop thread, never inside this call, with Dismissed when the window
  // goes first. One dialog at a time: a question asked while another's dialog is open
  // waits for it, oldest first. A failure means no dialog and no call.
  virtual Status ask(const Question& question, std::function<void(QuestionAnswer)> answered) = 0;
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_visible() const = 0;
  virtual Result<PhysicalSize> inner_size() const = 0;
  virtual Result<PhysicalPosition> outer_position() const = 0;
};

// What every back end answers alike (the cases in tests/contract/ check each one):
// - The loop thread is the thread that made the back end; init and run are called on it.
//   is_loop_thread() says so from construction on, before init too, so that set-up on that
//   thread counts as the loop's.
// - post and quit may be called from any thread at any time, before init too: nothing is
//   dropped while the back end lives.
// - Tasks run on the loop thread, never inside post, and only after on_ready has returned,
//   so that tasks posted during set-up find the start-up hook's windows. Then tasks posted
//   before init, before run or by one thread run in the order they were posted.
class Backend {
 public:
  virtual ~Backend() = default;
  // Creates the event loop and the back end's built-in features.
  virtual Status init(const config::AppContext& context) = 0;
  // Runs the event loop on the calling thread; calls on_ready once when it runs, also when
  // quit came first. Returns the status passed to the first quit().
  virtual int run(std::function<void()> on_ready) = 0;
  // Ends the loop once on_ready and the tasks posted before this call have run, wherever
  // start-up is. Tasks posted later may not run.
  virtual void quit(int status) = 0;
  // Queues a task to the event-loop thread. Safe from any thread.
  virtual void post(std::function<void()> task) = 0;
  virtual bool is_loop_thread() const = 0;
  virtual Result<std::unique_ptr<NativeWindow>> create_window(
      const config::WindowDeclaration& declaration, const config::AppContext& context,
      NativeWindowCallbacks callbacks) = 0;
  virtual Result<std::vector<Monitor>> monitors() const = 0;
  // The web engine and its version, as the shell's log names it ("WebKitGTK 2.50.1");
  // empty before init, and where the back end has none.
  virtual std::string engine_version() const { return {}; }
};

// The back end this build links: gtk on Linux, win32 on Windows.
std::unique_ptr<Backend> make_native_backend();

}  // namespace tavelmir::platform
