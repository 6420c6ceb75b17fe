#include "platform/win32/navigation_hooks.h"

#include <optional>
#include <utility>

#include "platform/frame_navigation.h"
#include "platform/win32/com_callback.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/hresult_status.h"
#include "url/url.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

// The URI of an event's arguments, freed as the WebView2 string convention asks.
template <class Args>
std::optional<url::Url> requested_url(Args& args) {
  util::CoTaskMemory<wchar_t> uri;
  if (FAILED(args.get_Uri(uri.put())) || !uri) return std::nullopt;
  auto parsed = url::parse(util::to_utf8(uri.get()));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

Status connect_navigation_hooks(wv2::ICoreWebView2& view, NavigationHook navigation,
                                NewWindowHook new_window,
                                std::shared_ptr<OwnPageNavigation> own_page) {
  wv2::EventRegistrationToken token{};
  auto on_navigation = NavigationStartingHandler::create(
      [navigation = std::move(navigation), own_page = std::move(own_page)](
          wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        const auto target = requested_url(*args);
        if (std::exchange(own_page->expected, false) && target &&
            (target->scheme() == "about" || target->scheme() == "data")) {
          return S_OK;  // the back end's own page
        }
        if (!target || !navigation(*target)) args->put_Cancel(TRUE);
        return S_OK;
      });
  if (auto added = hresult_status(view.add_NavigationStarting(on_navigation.get(), &token),
                                  "installing the navigation hook");
      !added) {
    return added;
  }
  // A frame's navigation never reaches the hook, and so never the default handler.
  auto on_frame_navigation = NavigationStartingHandler::create(
      [](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        const auto target = requested_url(*args);
        if (!target || !frame_may_load(*target)) args->put_Cancel(TRUE);
        return S_OK;
      });
  if (auto added =
          hresult_status(view.add_FrameNavigationStarting(on_frame_navigation.get(), &token),
                         "installing the frame navigation hook");
      !added) {
    return added;
  }
  // A scheme that some program registered is never launched from the web view: what leaves
  // it is decided by the hooks above. Runtimes older than this event have nothing to refuse
  // here, and their main-frame navigations are still asked of `navigation`.
  const auto with_schemes = ComPtr<wv2::ICoreWebView2>::share(&view).query<wv2::ICoreWebView2_18>(
      wv2::IID_ICoreWebView2_18);
  if (with_schemes) {
    auto on_external_scheme = LaunchingExternalUriSchemeHandler::create(
        [](wv2::ICoreWebView2*, wv2::ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
          if (args == nullptr) return E_POINTER;
          args->put_Cancel(TRUE);
          return S_OK;
        });
    if (auto added = hresult_status(
            with_schemes->add_LaunchingExternalUriScheme(on_external_scheme.get(), &token),
            "installing the external scheme hook");
        !added) {
      return added;
    }
  }
  auto on_new_window = NewWindowRequestedHandler::create(
      [new_window = std::move(new_window)](wv2::ICoreWebView2*,
                                           wv2::ICoreWebView2NewWindowRequestedEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        if (const auto target = requested_url(*args)) {
          (void)new_window(*target, NewWindowFeatures{});
        }
        // Handled without a new web view: nothing opens.
        args->put_Handled(TRUE);
        return S_OK;
      });
  return hresult_status(view.add_NewWindowRequested(on_new_window.get(), &token),
                        "installing the new-window hook");
}

}  // namespace tavelmir::platform::win32
