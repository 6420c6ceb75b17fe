// Hands the web view's navigation and new-window requests to the window shell's hooks.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/backend.h"

namespace tavelmir::platform::gtk {

// The callbacks must outlive the connection; disconnect with
// g_signal_handlers_disconnect_by_data(web_view, callbacks).
void connect_navigation_hooks(WebKitWebView* web_view, const NativeWindowCallbacks* callbacks);

// Whether a navigation to this URI may go ahead: a URI that does not parse is refused.
bool navigation_allowed(const NavigationHook& hook, const char* uri);
// Asks the new-window hook about a URI that parses; the web view never opens the window.
void refuse_new_window(const NewWindowHook& hook, const char* uri);

}  // namespace tavelmir::platform::gtk
