// WebView2 processes that fail under the window's page. A failure that leaves the window
// without its page is posted to the window, which loads the page again (or the shell's own
// page, platform/page/page_crashes.h) and, when the browser process is gone, makes its web view
// anew. Posted, because a new controller cannot be made inside the old one's event.
#pragma once

#include <windows.h>

#include "platform/win32/webview2.h"
#include "platform/win32/window_messages.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

enum class PageFailure : WPARAM {
  PageProcessGone = 1,     // the page's render process ended: WebView2 shows an error page
  BrowserProcessGone = 2,  // the browser process ended: the web view is closed for good
  PageUnresponsive = 3,    // the page's render process stopped answering, for now
};

// Posts a PageFailure to `window` for every such failure of `view`, and each report of an
// unresponsive page, which may yet answer: only a reload the user asks for then ends its
// process (shell_keys.h). The failures WebView2 recovers from by itself (a frame's process,
// the GPU process) are left alone.
Status connect_crash_recovery(wv2::ICoreWebView2& view, HWND window);

}  // namespace tavelmir::platform::win32
