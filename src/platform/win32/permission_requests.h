// The pages' permission requests (PermissionRequested), answered by the window's hook
// rather than by WebView2's own prompts.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"
#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// WebView2's kind as one of ours; kinds the shell does not name are Other.
PermissionKind permission_kind(wv2::COREWEBVIEW2_PERMISSION_KIND kind);

// The origin of the requesting document's URI; "null" when it has none (opaque, or no URL).
std::string requesting_origin(std::wstring_view uri);

// Every request reaches `hook` (an empty one denies) with a deferral held until the reply, which
// sets ALLOW or DENY. WebView2 keeps none of these answers in its profile. A request that
// cannot be read or deferred is denied without the hook.
Status connect_permission_requests(wv2::ICoreWebView2& view, PermissionHook hook);

}  // namespace tavelmir::platform::win32
