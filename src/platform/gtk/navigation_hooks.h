// Hands the web view's navigation and new-window requests to the window shell's hooks.
//
// WebKitGTK's navigation policy signal does not say which frame navigates; its response
// policy does. So a navigation the user asked for (a user gesture) is asked of the
// navigation hook at once, wherever it goes, as the main frame's would be, unless it goes to
// a blob: or data: URL the page made (a download link's file). That one, and one that only a
// page asked for, starts when its scheme is one a frame may load (frame_navigation.h)
// (about: and the shell's own as the hook says), and is otherwise cancelled, handing
// nothing out. Once its response arrives, the main frame's is asked of the hook (and
// dropped when refused), a file to save included, unless it is a file the page made; a
// frame's loads, or is saved when it is a file. A main-frame load of that kind that fails
// before any response is asked of the hook too, so that a refused link is handed out as
// before and no error page takes the service page's place.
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
// Whether a navigation without a user gesture may start: a URI that parses, of a scheme a
// frame may load; about: and the shell's own asset scheme as the hook says. Nothing else
// reaches the hook, so nothing of this kind is handed out.
bool may_start_unprompted(const NavigationHook& hook, const char* uri);
// Asks the new-window hook about a URI that parses; the web view never opens the window.
void refuse_new_window(const NewWindowHook& hook, const char* uri);

}  // namespace tavelmir::platform::gtk
