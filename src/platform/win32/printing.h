// Printing the window's page: WebView2's own print UI, as for window.print() and the
// runtime's Ctrl+P.
#pragma once

#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// Opens WebView2's print preview for the page (ShowPrintUI, ICoreWebView2_16); a runtime
// without it gets the page's own window.print(), which opens the same preview.
Status print_page(wv2::ICoreWebView2& view);

}  // namespace tavelmir::platform::win32
