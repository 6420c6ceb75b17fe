#include "platform/win32/crashed_page.h"

#include <optional>

#include "platform/win32/com_callback.h"
#include "platform/win32/hresult_status.h"

namespace tavelmir::platform::win32 {
namespace {

std::optional<PageFailure> page_failure(wv2::COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return PageFailure::BrowserProcessGone;
    case wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return PageFailure::PageProcessGone;
    case wv2::COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return PageFailure::PageUnresponsive;
    default:
      return std::nullopt;
  }
}

}  // namespace

Status connect_crash_recovery(wv2::ICoreWebView2& view, HWND window) {
  auto on_failure = ProcessFailedHandler::create(
      [window](wv2::ICoreWebView2*, wv2::ICoreWebView2ProcessFailedEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        wv2::COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        if (const auto failure = page_failure(kind)) {
          PostMessageW(window, PAGE_FAILED_MESSAGE, static_cast<WPARAM>(*failure), 0);
        }
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  return hresult_status(view.add_ProcessFailed(on_failure.get(), &token),
                        "installing the process failure handler");
}

}  // namespace tavelmir::platform::win32
