// WebView2 processes that fail under the window's page. A failure that leaves the window
// without its page is posted to the window, which loads the page again (or the shell's own
// page, platform/page_crashes.h) and, when the browser process is gone, makes its web view
// anew. Posted, because a new controller cannot be made inside the old one's event.
#pragma once

#include <windows.h>

#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// Posted to the window with the PageFailure as wParam.
inline constexpr UINT PAGE_FAILED_MESSAGE = WM_APP + 21;

enum class PageFailure : WPARAM {
  PageProcessGone = 1,     // the page's render process ended: WebView2 shows an error page
  BrowserProcessGone = 2,  // the browser process ended: the web view is closed for good
};

// Posts a PageFailure to `window` for every such failure of `view`. The failures WebView2
// recovers from by itself (a frame's process, the GPU process) and an unresponsive page,
// which may yet answer, are left alone.
Status connect_crash_recovery(wv2::ICoreWebView2& view, HWND window);

}  // namespace tavelmir::platform::win32
