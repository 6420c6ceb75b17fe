#include "platform/win32/screen_capture_requests.h"

#include <string>
#include <utility>

#include "platform/win32/com_callback.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/hresult_status.h"
#include "platform/win32/permission_requests.h"
#include "util/handles_win.h"

namespace tavelmir::platform::win32 {
namespace {

using Args = wv2::ICoreWebView2ScreenCaptureStartingEventArgs;

// The URI of the document that asked: its frame's, or the main frame's when the runtime
// names no frame. A frame whose URI cannot be read gives an empty one (denied), never the
// main frame's: that could be another origin's iframe borrowing the service's answer.
std::wstring asking_document(wv2::ICoreWebView2* view, Args& args) {
  ComPtr<wv2::ICoreWebView2FrameInfo> frame;
  util::CoTaskMemory<wchar_t> uri;
  if (FAILED(args.get_OriginalSourceFrameInfo(frame.put()))) return {};
  if (frame) {
    if (FAILED(frame->get_Source(uri.put())) || !uri) return {};
  } else if (view == nullptr || FAILED(view->get_Source(uri.put())) || !uri) {
    return {};
  }
  return uri.get();
}

HRESULT on_capture(const PermissionHook& hook, wv2::ICoreWebView2* view, Args* raw) {
  if (raw == nullptr) return E_POINTER;
  auto args = ComPtr<Args>::share(raw);
  // Set before the deferral is taken, as the runtime reads it then.
  args->put_Handled(TRUE);
  ComPtr<wv2::ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return args->put_Cancel(TRUE);
  PermissionRequest request{requesting_origin(asking_document(view, *args)),
                            {PermissionKind::ScreenCapture}};
  // A reply dropped unanswered denies, so the deferral always completes.
  PermissionReply reply([args, deferral](bool granted) {
    args->put_Cancel(granted ? FALSE : TRUE);
    deferral->Complete();
  });
  hook(request, std::move(reply));
  return S_OK;
}

}  // namespace

Status connect_screen_capture_requests(wv2::ICoreWebView2& view, PermissionHook hook) {
  ComPtr<wv2::ICoreWebView2> self = ComPtr<wv2::ICoreWebView2>::share(&view);
  auto capture = self.query<wv2::ICoreWebView2_27>(wv2::IID_ICoreWebView2_27);
  // Older runtimes raise no such event: WebView2's picker opens for any page there, as the
  // shell cannot stop it.
  if (!capture) return {};
  if (!hook) hook = [](const PermissionRequest&, PermissionReply reply) { reply.answer(false); };
  // The web view's event is raised for iframes too, after the frame's own (ICoreWebView2Frame6),
  // which the shell leaves alone.
  auto handler = ScreenCaptureStartingHandler::create(
      [hook = std::move(hook)](wv2::ICoreWebView2* sender, Args* args) {
        return on_capture(hook, sender, args);
      });
  wv2::EventRegistrationToken token{};
  return hresult_status(capture->add_ScreenCaptureStarting(handler.get(), &token),
                        "watching screen capture requests");
}

}  // namespace tavelmir::platform::win32
