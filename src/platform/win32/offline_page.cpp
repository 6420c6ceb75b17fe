#include "platform/win32/offline_page.h"

#include <string_view>
#include <utility>

#include "platform/win32/com_callback.h"
#include "platform/win32/hresult_status.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

// The main-frame navigation under way, between NavigationStarting and NavigationCompleted.
struct CurrentLoad {
  bool web_page = false;  // of a web page, not the own page's data: URL
  std::string url;
};

bool is_web_page(std::string_view url) {
  return url.starts_with("https:") || url.starts_with("http:");
}

}  // namespace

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

Status connect_load_reports(wv2::ICoreWebView2& view, OfflineRecovery& recovery) {
  auto current = std::make_shared<CurrentLoad>();
  auto on_starting = NavigationStartingHandler::create(
      [current, &recovery](wv2::ICoreWebView2*,
                           wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        BOOL cancelled = FALSE;
        util::CoTaskMemory<wchar_t> uri;
        if (FAILED(args->get_Cancel(&cancelled)) || cancelled != FALSE ||
            FAILED(args->get_Uri(uri.put())) || !uri) {
          return S_OK;
        }
        current->url = util::to_utf8(uri.get());
        current->web_page = is_web_page(current->url);
        if (current->web_page) recovery.load_started();
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  if (auto added = hresult_status(view.add_NavigationStarting(on_starting.get(), &token),
                                  "installing the load report");
      !added) {
    return added;
  }
  auto on_completed = NavigationCompletedHandler::create(
      [current, &recovery](wv2::ICoreWebView2*,
                           wv2::ICoreWebView2NavigationCompletedEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        if (!std::exchange(current->web_page, false)) return S_OK;
        BOOL success = FALSE;
        auto status = wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        if (FAILED(args->get_IsSuccess(&success))) success = FALSE;
        if (success == FALSE && FAILED(args->get_WebErrorStatus(&status))) {
          status = wv2::COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        }
        if (success != FALSE) {
          recovery.load_committed();
        } else if (const auto failure = load_failure_of(status)) {
          recovery.load_failed(current->url, *failure);
        } else if (status != wv2::COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) {
          recovery.load_committed();  // the service answered, if with an error page
        }
        recovery.load_finished();
        return S_OK;
      });
  return hresult_status(view.add_NavigationCompleted(on_completed.get(), &token),
                        "installing the load report");
}

OfflinePage::OfflinePage(HWND window, std::string service_name, OfflineActions actions) {
  auto timer = std::make_unique<WindowRetryTimer>(window);
  auto monitor = std::make_unique<NetworkListMonitor>(window);
  timer_ = timer.get();
  monitor_ = monitor.get();
  recovery_ = std::make_unique<OfflineRecovery>(std::move(service_name), std::move(actions),
                                                std::move(timer), std::move(monitor));
}

bool OfflinePage::handle(UINT message, WPARAM wparam) {
  switch (message) {
    case WM_TIMER:
      if (wparam != OFFLINE_RETRY_TIMER) return false;
      timer_->fired();
      return true;
    case NETWORK_CHANGED_MESSAGE:
      monitor_->changed();
      return true;
    case WM_POWERBROADCAST:
      // A page crashed by the suspend is the crash handling's (crashed_page.h).
      if (wparam == PBT_APMRESUMEAUTOMATIC) recovery_->resumed();
      return true;
    default:
      return false;
  }
}

}  // namespace tavelmir::platform::win32
