// The keys the shell acts on in a WebView2 window. WebView2's own browser accelerator keys
// (left on) reload, go back and forward, find in page, caret browsing; the shell steps in for
// a page whose render process has stopped answering, where a reload key ends that process and
// loads the page again (platform/page/page_reload.h). The window decides, since it knows the
// page's state: the key is sent to it as RELOAD_KEY_MESSAGE, and a nonzero answer takes the
// key. Alt+F4, Alt+Space and F6 belong to the window: the page never gets them, the window
// closes, shows its window menu, or takes the keyboard to its frame. So does Tab past the
// page's edge (MoveFocusRequested).
#pragma once

#include <windows.h>

#include "platform/page/shell_keys.h"
#include "platform/win32/webview2.h"
#include "platform/win32/window_messages.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// The neutral description of virtual key `key` with the modifiers down now.
KeyPress key_press_of(UINT key);

// The key handler and the focus handler of the controller, reporting to `window`.
Status connect_shell_keys(wv2::ICoreWebView2Controller& controller, HWND window);

}  // namespace tavelmir::platform::win32
