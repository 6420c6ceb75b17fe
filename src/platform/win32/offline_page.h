// The shell's own page in place of WebView2's "can't reach this page" when a service page
// cannot be reached, and its recovery without a click (platform/offline_recovery.h): failed
// main-frame navigations with a WebErrorStatus of no response show the page through
// NavigateToString; the network list manager, resume from suspend (WM_POWERBROADCAST) and
// a window timer load the page again.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/offline_recovery.h"
#include "platform/win32/network_monitor.h"
#include "platform/win32/retry_timer.h"
#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// The cause of a navigation that failed before any response; nullopt for every other
// status (a cancelled navigation, an HTTP error page, a failure after the response).
std::optional<LoadFailure> load_failure_of(wv2::COREWEBVIEW2_WEB_ERROR_STATUS status);

// Reports the view's main-frame navigations of web pages to `recovery`. Connect after the
// navigation hooks (navigation_hooks.h): a navigation they cancelled is no load. `recovery`
// must outlive the view's handlers.
Status connect_load_reports(wv2::ICoreWebView2& view, OfflineRecovery& recovery);

class OfflinePage {
 public:
  // `actions` show HTML in and navigate the window's current web view.
  OfflinePage(HWND window, std::string service_name, OfflineActions actions);
  OfflinePage(const OfflinePage&) = delete;
  OfflinePage& operator=(const OfflinePage&) = delete;

  OfflineRecovery& recovery() { return *recovery_; }
  // The reload key: true when the own page shows and its page is loading again.
  bool retry_now() { return recovery_->retry_now(); }

  // The window's messages for it: the retry timer, NETWORK_CHANGED_MESSAGE and the resume
  // of WM_POWERBROADCAST. True when the message was one of them.
  bool handle(UINT message, WPARAM wparam);

 private:
  WindowRetryTimer* timer_;      // owned by the recovery
  NetworkListMonitor* monitor_;  // owned by the recovery
  std::unique_ptr<OfflineRecovery> recovery_;
};

}  // namespace tavelmir::platform::win32
