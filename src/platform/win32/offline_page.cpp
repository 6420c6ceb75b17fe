#include "platform/win32/offline_page.h"

#include <string_view>
#include <utility>

#include "platform/win32/com_callback.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/hresult_status.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
std::optional<LoadFailure> load_failure_of(wv2::COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return LoadFailure::Certificate;
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return LoadFailure::NoNetwork;
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
      return LoadFailure::NotAnswering;
    case wv2::COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED:
      return LoadFailure::Proxy;
    default:
      return std::nullopt;
  }
}

LoadVerdict judge_navigation_end(const NavigationEnd& end) {
  // An HTTP status is a response: an error page, an answer without content, or a page
  // stopped after its response (IsSuccess FALSE, CONNECTION_ABORTED).
  if (end.success || end.http_status != 0) return {LoadVerdict::Answered};
  if (end.status == wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) {
    return {LoadVerdict::NoVerdict};
  }
  const auto failure = load_failure_of(end.status);
  if (!failure) return {LoadVerdict::Answered};  // the service answered, if with an error page
  // A download ends its navigation so too, before DownloadStarting; so does an answer
  // without content on a runtime that gives no HTTP status.
  if (end.status == wv2::COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED) {
    return {LoadVerdict::FailedUnlessDownload, *failure};
  }
  return {LoadVerdict::Failed, *failure};
}

MainFrameLoads::MainFrameLoads(OfflineRecovery& recovery, std::unique_ptr<RetryTimer> download_wait)
    : recovery_(recovery), download_wait_(std::move(download_wait)) {}

void MainFrameLoads::started(std::uint64_t id, std::string_view url) {
  if (current_ && current_->id == id) {
    current_->url = std::string(url);  // a redirect
    return;
  }
  // The next navigation's outcome decides: what came before ends unjudged.
  drop_held();
  if (current_ && current_->web_page) recovery_.load_finished();
  current_ = Navigation{id, is_web_page(url), std::string(url)};
  if (current_->web_page) recovery_.load_started();
}

void MainFrameLoads::ended(std::uint64_t id, const NavigationEnd& end) {
  if (!current_ || current_->id != id) return;  // replaced: its successor is current
  const Navigation navigation = *std::exchange(current_, std::nullopt);
  if (!navigation.web_page) return;
  auto verdict = judge_navigation_end(end);
  if (navigation.download && verdict.kind == LoadVerdict::FailedUnlessDownload) {
    verdict = {LoadVerdict::Answered};
  }
  switch (verdict.kind) {
    case LoadVerdict::Answered:
      recovery_.load_committed();
      break;
    case LoadVerdict::Failed:
      recovery_.load_failed(navigation.url, verdict.failure);
      break;
    case LoadVerdict::FailedUnlessDownload:
      held_ = Held{navigation.url, verdict.failure};
      download_wait_->start(DOWNLOAD_WAIT, [this] { fail_held(); });
      return;  // the load ends with the wait
    case LoadVerdict::NoVerdict:
      break;
  }
  recovery_.load_finished();
}

void MainFrameLoads::download_started() {
  if (held_) {
    download_wait_->stop();
    held_.reset();
    // A download is the service's answer.
    recovery_.load_committed();
    recovery_.load_finished();
  } else if (current_ && current_->web_page) {
    current_->download = true;
  }
}

void MainFrameLoads::view_replaced() {
  drop_held();
  if (std::exchange(current_, std::nullopt).value_or(Navigation{}).web_page) {
    recovery_.load_finished();
  }
}

void MainFrameLoads::drop_held() {
  if (!held_) return;
  download_wait_->stop();
  held_.reset();
  recovery_.load_finished();
}

void MainFrameLoads::fail_held() {
  if (!held_) return;
  const Held held = *std::exchange(held_, std::nullopt);
  recovery_.load_failed(held.url, held.failure);
  recovery_.load_finished();
}

Status connect_load_reports(wv2::ICoreWebView2& view, MainFrameLoads& loads) {
  loads.view_replaced();
  auto on_starting = NavigationStartingHandler::create(
      [&loads](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        BOOL cancelled = FALSE;
        util::CoTaskMemory<wchar_t> uri;
        if (FAILED(args->get_Cancel(&cancelled)) || cancelled != FALSE ||
            FAILED(args->get_Uri(uri.put())) || !uri) {
          return S_OK;
        }
        UINT64 id = 0;
        if (FAILED(args->get_NavigationId(&id))) id = 0;
        loads.started(id, util::to_utf8(uri.get()));
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  if (auto added = hresult_status(view.add_NavigationStarting(on_starting.get(), &token),
                                  "installing the load report");
      !added) {
    return added;
  }
  auto on_completed = NavigationCompletedHandler::create(
      [&loads](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationCompletedEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        UINT64 id = 0;
        if (FAILED(args->get_NavigationId(&id))) id = 0;
        NavigationEnd end;
        BOOL success = FALSE;
        end.success = SUCCEEDED(args->get_IsSuccess(&success)) && success != FALSE;
        if (!end.success && FAILED(args->get_WebErrorStatus(&end.status))) {
          end.status = wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        }
        const auto with_status = ComPtr<wv2::ICoreWebView2NavigationCompletedEventArgs>::share(args)
                                     .query<wv2::ICoreWebView2NavigationCompletedEventArgs2>(
                                         wv2::IID_ICoreWebView2NavigationCompletedEventArgs2);
        if (with_status && FAILED(with_status->get_HttpStatusCode(&end.http_status))) {
          end.http_status = 0;
        }
        loads.ended(id, end);
        return S_OK;
      });
  if (auto added = hresult_status(view.add_NavigationCompleted(on_completed.get(), &token),
                                  "installing the load report");
      !added) {
    return added;
  }
  // Without ICoreWebView2_4 no download is ever heard of: an end that may be one counts as
  // a failure once the wait is over.
  const auto with_downloads = ComPtr<wv2::ICoreWebView2>::share(&view).query<wv2::ICoreWebView2_4>(
      wv2::IID_ICoreWebView2_4);
  if (!with_downloads) return {};
  auto on_download = DownloadStartingHandler::create(
      [&loads](wv2::ICoreWebView2*, wv2::ICoreWebView2DownloadStartingEventArgs*) {
        // Cancel and Handled stay as they are: WebView2's own download handling goes ahead.
        loads.download_started();
        return S_OK;
      });
  return hresult_status(with_downloads->add_DownloadStarting(on_download.get(), &token),
                        "installing the load report");
}

WindowOfflineSources offline_sources(HWND window, std::string service_name) {
  auto timer = std::make_unique<WindowRetryTimer>(window, OFFLINE_RETRY_TIMER);
  auto monitor = std::make_unique<NetworkListMonitor>(window);
  WindowOfflineSources made{
      {std::move(service_name), nullptr, nullptr}, timer.get(), monitor.get()};
  made.sources.timer = std::move(timer);
  made.sources.monitor = std::move(monitor);
  return made;
}

OfflinePage::OfflinePage(HWND window, OfflineRecovery& recovery,
                         const WindowOfflineSources& sources)
    : recovery_(recovery), timer_(sources.timer), monitor_(sources.monitor) {
  auto download_wait = std::make_unique<WindowRetryTimer>(window, DOWNLOAD_WAIT_TIMER);
  download_wait_ = download_wait.get();
  loads_ = std::make_unique<MainFrameLoads>(recovery_, std::move(download_wait));
}

bool OfflinePage::handle(UINT message, WPARAM wparam) {
  switch (message) {
    case WM_TIMER:
      if (wparam == timer_->id()) {
        timer_->fired();
      } else if (wparam == download_wait_->id()) {
        download_wait_->fired();
      } else {
        return false;
      }
      return true;
    case NETWORK_CHANGED_MESSAGE:
      monitor_->changed();
      return true;
    case WM_POWERBROADCAST:
      // A page crashed by the suspend is the crash handling's (crashed_page.h).
      if (wparam == PBT_APMRESUMEAUTOMATIC) recovery_.resumed();
      return true;
    default:
      return false;
  }
}

}  // namespace tavelmir::platform::win32
