// Hands the web view's navigation and new-window events to the window shell's hooks.
#pragma once

#include <memory>

#include "platform/types.h"
#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// Set by the back end just before it loads its own page with NavigateToString: the one
// navigation that follows, which WebView2 reports as about:blank or a data: URL, is the back
// end's and goes ahead without asking the hook. Any other navigation clears it.
struct OwnPageNavigation {
  bool expected = false;
};

// Every main-frame navigation asks `navigation` and is cancelled when refused or when its
// URI does not parse; a frame's navigation asks no hook and goes ahead only as
// frame_may_load allows; every new-window request asks `new_window` (when its URI parses)
// and is then marked handled, so no window opens; every launch of an application's scheme
// that WebView2 would offer (LaunchingExternalUriScheme, where the runtime has it) is
// cancelled. The hooks live as long as the web view's event handlers.
Status connect_navigation_hooks(wv2::ICoreWebView2& view, NavigationHook navigation,
                                NewWindowHook new_window,
                                std::shared_ptr<OwnPageNavigation> own_page);

}  // namespace tavelmir::platform::win32
