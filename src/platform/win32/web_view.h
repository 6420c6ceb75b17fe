// The WebView2 controller and web view that fill a window.
#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/window_declaration.h"
#include "platform/command_bridge.h"
#include "platform/types.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/navigation_hooks.h"
#include "platform/win32/offline_page.h"
#include "platform/win32/webview2.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// Why a web view could not be made. WebView2 asks the host to try its controller's
// creation again, from a new environment, after any failure but ERROR_INVALID_STATE.
struct WebViewFailure {
  // Any other failure converts, as one not to retry.
  WebViewFailure(Error failed, bool retry = false)
      : error(std::move(failed)), retry_with_new_environment(retry) {}
  Error error;
  bool retry_with_new_environment;
};

class WebView {
 public:
  // Creates the controller in `parent`, dispatching window messages while WebView2 works,
  // applies the declaration's settings and colour, and connects the navigation hooks
  // (navigation_hooks.h), the command bridge (command_bridge.h), the permission requests
  // (permission_requests.h) and the report of failed processes to `parent`
  // (crashed_page.h), and reports its loads to `offline` when given (offline_page.h),
  // which must outlive it.
  static std::expected<std::unique_ptr<WebView>, WebViewFailure> create(
      wv2::ICoreWebView2Environment& environment, HWND parent,
      const config::WindowDeclaration& declaration, NavigationHook navigation,
      NewWindowHook new_window,
      std::function<CommandReply(const url::Url&, std::string_view)> command,
      PermissionHook permission, MainFrameLoads* offline = nullptr);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Fills the parent's client area, `margin` physical pixels in from its edges.
  void fit_to(HWND parent, int margin = 0);
  // Shows or hides the page (hidden: it keeps running on less memory); a call that changes
  // nothing does nothing, as the window calls it on every resize.
  void set_visible(bool visible);
  // Gives the page the keyboard focus, where it was.
  void focus();
  // Gives the page the keyboard at its first element, or at its last one going back.
  void focus_from_edge(bool last);
  // The parent moved: popups and accessibility positions follow.
  void parent_moved();
  Status navigate(std::string_view href);
  Status reload();
  // Shows HTML text of the back end's own (no URL of the service, nothing else loaded).
  Status show_html(std::string_view html);
  // Opens WebView2's print UI for the page (printing.h).
  Status print_page();
  // The URL of the page shown; empty when WebView2 cannot tell.
  std::string source() const;
  // The page's title; empty when it has none or the view is gone.
  std::string document_title() const;

 private:
  WebView() = default;

  ComPtr<wv2::ICoreWebView2Controller> controller_;
  ComPtr<wv2::ICoreWebView2> view_;
  std::optional<bool> visible_;  // as last set; none before the first call
  std::shared_ptr<OwnPageNavigation> own_page_ = std::make_shared<OwnPageNavigation>();
};

}  // namespace tavelmir::platform::win32
