// The shell's own page in place of WebView2's "can't reach this page" when a service page
// cannot be reached: WebView2's main-frame navigations told to the window page's recovery
// (platform/page/offline_recovery.h), whose window timer and network list monitor come from
// here, as does the resume from suspend (WM_POWERBROADCAST). A failed navigation with a
// WebErrorStatus of no response shows the own page.
//
// WebView2 completes more than failures with IsSuccess FALSE: a main-frame navigation that
// became a download ends with CONNECTION_ABORTED and no HTTP status, and only then raises
// DownloadStarting; an answer without content (204, 205) ends with CONNECTION_ABORTED and
// its HTTP status; a navigation replaced by the next, or stopped, ends with
// OPERATION_CANCELED. None of them means the service is out of reach.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/page/offline_recovery.h"
#include "platform/page/window_page.h"
#include "platform/win32/network_monitor.h"
#include "platform/win32/retry_timer.h"
#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// The cause of a navigation that failed before any response; nullopt for every other
// status (a cancelled navigation, an HTTP error page, a failure after the response).
std::optional<LoadFailure> load_failure_of(wv2::COREWEBVIEW2_WEB_ERROR_STATUS status);

// How NavigationCompleted ended a main-frame navigation.
struct NavigationEnd {
  bool success = false;
  wv2::COREWEBVIEW2_WEB_ERROR_STATUS status = wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  // The response's HTTP status; 0 when there was none, or the runtime does not say
  // (no ICoreWebView2NavigationCompletedEventArgs2).
  int http_status = 0;
};

// What a navigation's end says of the service.
struct LoadVerdict {
  enum Kind {
    Answered,              // it got a response, whatever its status
    NoVerdict,             // cancelled or replaced: nothing either way
    Failed,                // no response, for `failure`
    FailedUnlessDownload,  // as Failed, unless a download of the navigation follows
  };
  Kind kind = NoVerdict;
  LoadFailure failure = LoadFailure::NotAnswering;  // for Failed and FailedUnlessDownload
};

LoadVerdict judge_navigation_end(const NavigationEnd& end);

// How long an end that may be a download's waits for its DownloadStarting, which WebView2
// raises after NavigationCompleted, before it counts as a failure.
inline constexpr std::chrono::milliseconds DOWNLOAD_WAIT{500};

// A window's main-frame navigations (of its current web view) as the recovery's loads. A
// navigation is known by its NavigationId: the end of one that the next replaced says
// nothing; a redirect is the same navigation.
class MainFrameLoads {
 public:
  // `download_wait` holds an end judged FailedUnlessDownload for DOWNLOAD_WAIT.
  MainFrameLoads(OfflineRecovery& recovery, std::unique_ptr<RetryTimer> download_wait);
  MainFrameLoads(const MainFrameLoads&) = delete;
  MainFrameLoads& operator=(const MainFrameLoads&) = delete;

  // NavigationStarting that went ahead (not cancelled by the navigation hooks).
  void started(std::uint64_t id, std::string_view url);
  void ended(std::uint64_t id, const NavigationEnd& end);
  // DownloadStarting: the navigation under way or the one just ended is a download.
  void download_started();
  // A new web view takes the window: what the old one had under way ends unjudged.
  void view_replaced();

 private:
  struct Navigation {
    std::uint64_t id = 0;
    bool web_page = false;  // of a web page, not the own page's data: URL
    std::string url;
    bool download = false;  // DownloadStarting came before its end
  };
  struct Held {
    std::string url;
    LoadFailure failure;
  };

  void drop_held();
  void fail_held();

  OfflineRecovery& recovery_;
  std::unique_ptr<RetryTimer> download_wait_;
  std::optional<Navigation> current_;  // started, not yet ended
  std::optional<Held> held_;           // ended FailedUnlessDownload, waiting for a download
};

// Reports the view's main-frame navigations (and its downloads, through ICoreWebView2_4
// where the runtime has it) to `loads`. Connect after the navigation hooks
// (navigation_hooks.h): a navigation they cancelled is no load. `loads` must outlive the
// view's handlers.
Status connect_load_reports(wv2::ICoreWebView2& view, MainFrameLoads& loads);

// The window page's recovery (platform/page/window_page.h) on the window's messages: its
// retry timer and the network list manager's reports.
struct WindowOfflineSources {
  OfflineSources sources;  // handed to the window page
  // Owned by `sources`, then by the recovery; the window's messages reach them here.
  WindowRetryTimer* timer = nullptr;
  NetworkListMonitor* monitor = nullptr;
};
WindowOfflineSources offline_sources(HWND window, std::string service_name);

// WebView2's main-frame navigations, downloads and the window's messages, told to the window
// page's recovery.
class OfflinePage {
 public:
  // `recovery` was made of `sources` and must outlive this.
  OfflinePage(HWND window, OfflineRecovery& recovery, const WindowOfflineSources& sources);
  OfflinePage(const OfflinePage&) = delete;
  OfflinePage& operator=(const OfflinePage&) = delete;

  MainFrameLoads& loads() { return *loads_; }

  // The window's messages for it: the retry and download-wait timers,
  // NETWORK_CHANGED_MESSAGE and the resume of WM_POWERBROADCAST. True when the message was
  // one of them.
  bool handle(UINT message, WPARAM wparam);

 private:
  OfflineRecovery& recovery_;
  WindowRetryTimer* timer_;          // owned by the recovery
  NetworkListMonitor* monitor_;      // owned by the recovery
  WindowRetryTimer* download_wait_;  // owned by the loads
  std::unique_ptr<MainFrameLoads> loads_;
};

}  // namespace tavelmir::platform::win32
