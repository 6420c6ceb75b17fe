// Hands the web view's navigation and new-window requests to the window shell's hooks.
//
// WebKitGTK's policy signal does not say which frame navigates, so every navigation of the
// web view, a frame's included, is asked of the navigation hook.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/backend.h"

namespace tavelmir::platform::gtk {

class NavigationHooks {
 public:
  // Call before the context has a web view: its web processes load the shell's web process
  // extension when it is installed. The callbacks must outlive the returned object.
  static std::unique_ptr<NavigationHooks> prepare(WebKitWebContext* context,
                                                  const NativeWindowCallbacks* callbacks);
  ~NavigationHooks();
  NavigationHooks(const NavigationHooks&) = delete;
  NavigationHooks& operator=(const NavigationHooks&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

  const NativeWindowCallbacks& callbacks() const { return *callbacks_; }

 private:
  explicit NavigationHooks(const NativeWindowCallbacks* callbacks) : callbacks_(callbacks) {}

  const NativeWindowCallbacks* callbacks_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
};

// Whether a navigation to this URI may go ahead: a URI that does not parse is refused.
bool navigation_allowed(const NavigationHook& hook, const char* uri);
// Asks the new-window hook about a URI that parses; the web view never opens the window.
void refuse_new_window(const NewWindowHook& hook, const char* uri);

}  // namespace tavelmir::platform::gtk
