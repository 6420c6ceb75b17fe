#include "platform/win32/permission_requests.h"

#include <utility>

#include "platform/win32/com_callback.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/hresult_status.h"
#include "url/url.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

using Args = wv2::ICoreWebView2PermissionRequestedEventArgs;

// The shell answers alone: no other handler and no prompt of WebView2's, and nothing kept
// in WebView2's profile, whose answer would otherwise decide later requests without us.
// Runtimes too old for these interfaces have neither.
void take_over(const ComPtr<Args>& args) {
  if (auto handled = args.query<wv2::ICoreWebView2PermissionRequestedEventArgs2>(
          wv2::IID_ICoreWebView2PermissionRequestedEventArgs2)) {
    handled->put_Handled(TRUE);
  }
  if (auto kept = args.query<wv2::ICoreWebView2PermissionRequestedEventArgs3>(
          wv2::IID_ICoreWebView2PermissionRequestedEventArgs3)) {
    kept->put_SavesInProfile(FALSE);
  }
}

HRESULT on_request(const PermissionHook& hook, Args* raw) {
  if (raw == nullptr) return E_POINTER;
  auto args = ComPtr<Args>::share(raw);
  take_over(args);
  util::CoTaskMemory<wchar_t> uri;
  auto kind = wv2::COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  ComPtr<wv2::ICoreWebView2Deferral> deferral;
  if (FAILED(args->get_Uri(uri.put())) || FAILED(args->get_PermissionKind(&kind)) ||
      FAILED(args->GetDeferral(deferral.put())) || !deferral) {
    return args->put_State(wv2::COREWEBVIEW2_PERMISSION_STATE_DENY);
  }
  PermissionRequest request{requesting_origin(uri ? uri.get() : L""), {permission_kind(kind)}};
  // A reply dropped unanswered denies, so the deferral always completes.
  PermissionReply reply([args, deferral](bool granted) {
    args->put_State(granted ? wv2::COREWEBVIEW2_PERMISSION_STATE_ALLOW
                            : wv2::COREWEBVIEW2_PERMISSION_STATE_DENY);
    deferral->Complete();
  });
  hook(request, std::move(reply));
  return S_OK;
}

}  // namespace

PermissionKind permission_kind(wv2::COREWEBVIEW2_PERMISSION_KIND kind) {
  switch (kind) {
    case wv2::COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
      return PermissionKind::Microphone;
    case wv2::COREWEBVIEW2_PERMISSION_KIND_CAMERA:
      return PermissionKind::Camera;
    case wv2::COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION:
      return PermissionKind::Geolocation;
    case wv2::COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS:
      return PermissionKind::Notifications;
    case wv2::COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ:
      return PermissionKind::ClipboardRead;
    default:
      return PermissionKind::Other;
  }
}

std::string requesting_origin(std::wstring_view uri) {
  auto parsed = url::parse(util::to_utf8(uri));
  return parsed ? parsed->origin() : std::string("null");
}

Status connect_permission_requests(wv2::ICoreWebView2& view, PermissionHook hook) {
  if (!hook) hook = [](const PermissionRequest&, PermissionReply reply) { reply.answer(false); };
  auto handler = PermissionRequestedHandler::create(
      [hook = std::move(hook)](wv2::ICoreWebView2*, Args* args) { return on_request(hook, args); });
  wv2::EventRegistrationToken token{};
  return hresult_status(view.add_PermissionRequested(handler.get(), &token),
                        "watching permission requests");
}

}  // namespace tavelmir::platform::win32
