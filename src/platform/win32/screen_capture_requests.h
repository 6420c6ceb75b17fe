// The pages' screen capture requests (getDisplayMedia), answered by the window's hook before
// WebView2 shows its own picker.
#pragma once

#include "platform/types.h"
#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// Every ScreenCaptureStarting of the web view, iframes' included, reaches `hook` (an empty
// one denies) as a ScreenCapture request from the origin of the frame that asked; a denial
// cancels the capture, an allowance lets WebView2's picker open. A request that cannot be
// deferred is cancelled without the hook. On a runtime without ICoreWebView2_27 nothing is
// connected and WebView2's picker opens for every page, as it always did there.
Status connect_screen_capture_requests(wv2::ICoreWebView2& view, PermissionHook hook);

}  // namespace tavelmir::platform::win32
