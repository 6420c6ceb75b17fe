// Hands the web view's navigation and new-window requests to the window shell's hooks.
//
// WebKitGTK's policy signal does not say which frame navigates. With the shell's web
// process extension loaded, the main frame's navigations are asked of the navigation hook
// by the extension, which knows the main frame's requests (web_extension/main_frame_gate.h),
// and the policy signal lets every navigation go on: a frame loads what the engine loads
// and nothing of a frame is handed to the default handler. Without the extension (a test
// program of the back end), the policy signal asks the hook about every navigation.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/backend.h"
#include "platform/gtk/main_frame_verdicts.h"

namespace tavelmir::platform::gtk {

class NavigationHooks {
 public:
  // Call before the context has a web view: makes its web processes load the extension
  // when it is installed, and answers the extension's questions with the navigation hook.
  // The callbacks must outlive the returned object.
  static std::unique_ptr<NavigationHooks> prepare(WebKitWebContext* context,
                                                  const NativeWindowCallbacks* callbacks);
  ~NavigationHooks();
  NavigationHooks(const NavigationHooks&) = delete;
  NavigationHooks& operator=(const NavigationHooks&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

  const NativeWindowCallbacks& callbacks() const { return *callbacks_; }
  // True while the web process's extension asks about the main frame's navigations.
  bool extension_guards_main_frame() const { return verdicts_ && verdicts_->has_extension(); }

 private:
  explicit NavigationHooks(const NativeWindowCallbacks* callbacks) : callbacks_(callbacks) {}

  const NativeWindowCallbacks* callbacks_;
  std::unique_ptr<MainFrameVerdicts> verdicts_;  // null when the extension is not installed
  WebKitWebView* web_view_ = nullptr;            // connected to, not owned
};

// Whether a navigation to this URI may go ahead: a URI that does not parse is refused.
bool navigation_allowed(const NavigationHook& hook, const char* uri);
// Asks the new-window hook about a URI that parses; the web view never opens the window.
void refuse_new_window(const NewWindowHook& hook, const char* uri);

}  // namespace tavelmir::platform::gtk
