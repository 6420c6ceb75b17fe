#include "platform/win32/web_view.h"

#include <utility>

#include "platform/win32/com_callback.h"
#include "platform/win32/command_bridge.h"
#include "platform/win32/crashed_page.h"
#include "platform/win32/hresult_status.h"
#include "platform/win32/message_pump.h"
#include "platform/win32/navigation_hooks.h"
#include "platform/win32/offline_page.h"
#include "platform/win32/permission_requests.h"
#include "platform/win32/printing.h"
#include "platform/win32/screen_capture_requests.h"
#include "platform/win32/shell_keys.h"
#include "platform/win32/window_messages.h"
#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

struct PendingController {
  bool done = false;
  HRESULT result = E_FAIL;
  ComPtr<wv2::ICoreWebView2Controller> controller;
};

Status apply_settings(wv2::ICoreWebView2& view, const config::WindowDeclaration& declaration) {
  ComPtr<wv2::ICoreWebView2Settings> settings;
  if (auto got = hresult_status(view.get_Settings(settings.put()), "reading the web view settings");
      !got) {
    return got;
  }
  if (!settings) return fail("the web view has no settings");
  if (auto done = hresult_status(
          settings->put_IsScriptEnabled(declaration.javascript_enabled ? TRUE : FALSE),
          "setting scripting");
      !done) {
    return done;
  }
  if (auto done =
          hresult_status(settings->put_AreDevToolsEnabled(declaration.devtools ? TRUE : FALSE),
                         "setting the developer tools");
      !done) {
    return done;
  }
  // Keyboard and mouse-wheel zoom.
  if (auto done = hresult_status(
          settings->put_IsZoomControlEnabled(declaration.zoom_hotkeys_enabled ? TRUE : FALSE),
          "setting zoom control");
      !done) {
    return done;
  }
  // Reload, back and forward, find in page: WebView2's own keys, on by default. Said here so
  // that nothing turns them off unnoticed. A runtime too old for the setting has them on.
  auto with_keys = settings.query<wv2::ICoreWebView2Settings3>(wv2::IID_ICoreWebView2Settings3);
  if (!with_keys) return {};
  return hresult_status(with_keys->put_AreBrowserAcceleratorKeysEnabled(TRUE),
                        "setting the browser accelerator keys");
}

void apply_background(wv2::ICoreWebView2Controller& controller,
                      const config::WindowDeclaration& declaration) {
  if (!declaration.background_color) return;
  auto with_colour = ComPtr<wv2::ICoreWebView2Controller>::share(&controller)
                         .query<wv2::ICoreWebView2Controller2>(wv2::IID_ICoreWebView2Controller2);
  if (!with_colour) return;  // a runtime too old for it: the default colour stays
  const config::Rgba& colour = *declaration.background_color;
  // WebView2 accepts only opaque or fully transparent colours; others leave the default.
  (void)with_colour->put_DefaultBackgroundColor(
      wv2::COREWEBVIEW2_COLOR{colour.alpha, colour.red, colour.green, colour.blue});
}

// The page's title goes to the window (for its unread count) as TITLE_CHANGED_MESSAGE.
Status follow_title(wv2::ICoreWebView2& view, HWND window) {
  auto on_title = DocumentTitleChangedHandler::create([window](wv2::ICoreWebView2*, IUnknown*) {
    PostMessageW(window, TITLE_CHANGED_MESSAGE, 0, 0);
    return S_OK;
  });
  wv2::EventRegistrationToken token{};
  return hresult_status(view.add_DocumentTitleChanged(on_title.get(), &token),
                        "following the page's title");
}

// The page's notifications go to the window (for its call for attention) as
// NOTIFICATION_SHOWN_MESSAGE; WebView2 still shows them. A runtime without ICoreWebView2_24
// tells nothing of them.
Status follow_notifications(wv2::ICoreWebView2& view, HWND window) {
  const auto with_notifications =
      ComPtr<wv2::ICoreWebView2>::share(&view).query<wv2::ICoreWebView2_24>(
          wv2::IID_ICoreWebView2_24);
  if (!with_notifications) return {};
  auto on_notification = NotificationReceivedHandler::create(
      [window](wv2::ICoreWebView2*, wv2::ICoreWebView2NotificationReceivedEventArgs*) {
        PostMessageW(window, NOTIFICATION_SHOWN_MESSAGE, 0, 0);
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  return hresult_status(with_notifications->add_NotificationReceived(on_notification.get(), &token),
                        "following the page's notifications");
}

}  // namespace

std::expected<std::unique_ptr<WebView>, WebViewFailure> WebView::create(
    wv2::ICoreWebView2Environment& environment, HWND parent,
    const config::WindowDeclaration& declaration, NavigationHook navigation,
    NewWindowHook new_window,
    std::function<CommandReply(const url::Url&, std::string_view)> command,
    PermissionHook permission, MainFrameLoads* offline) {
  auto pending = std::make_shared<PendingController>();
  auto handler = ControllerCompletedHandler::create(
      [pending](HRESULT result, wv2::ICoreWebView2Controller* controller) {
        pending->done = true;
        pending->result = result;
        pending->controller = ComPtr<wv2::ICoreWebView2Controller>::share(controller);
        return S_OK;
      });
  const auto refused = [](HRESULT result) {
    return std::unexpected(WebViewFailure{hresult_status(result, "creating the web view").error(),
                                          result != HRESULT_FROM_WIN32(ERROR_INVALID_STATE)});
  };
  if (const HRESULT started = environment.CreateCoreWebView2Controller(parent, handler.get());
      FAILED(started)) {
    return refused(started);
  }
  if (!dispatch_messages_until([&pending] { return pending->done; })) {
    return fail("the event loop ended while the web view was being created");
  }
  if (FAILED(pending->result)) return refused(pending->result);
  if (!pending->controller) return fail("WebView2 returned no controller");

  std::unique_ptr<WebView> web_view(new WebView());
  web_view->controller_ = std::move(pending->controller);
  if (auto got = hresult_status(web_view->controller_->get_CoreWebView2(web_view->view_.put()),
                                "reading the web view");
      !got) {
    return std::unexpected(got.error());
  }
  if (!web_view->view_) return fail("the controller has no web view");
  apply_background(*web_view->controller_, declaration);
  web_view->fit_to(parent);
  if (auto applied = apply_settings(*web_view->view_, declaration); !applied) {
    return std::unexpected(applied.error());
  }
  if (auto installed = connect_navigation_hooks(*web_view->view_, std::move(navigation),
                                                std::move(new_window), web_view->own_page_);
      !installed) {
    return std::unexpected(installed.error());
  }
  // After the hooks: a navigation they cancel is no load.
  if (offline != nullptr) {
    if (auto reported = connect_load_reports(*web_view->view_, *offline); !reported) {
      return std::unexpected(reported.error());
    }
  }
  if (auto followed = follow_title(*web_view->view_, parent); !followed) {
    return std::unexpected(followed.error());
  }
  if (auto followed = follow_notifications(*web_view->view_, parent); !followed) {
    return std::unexpected(followed.error());
  }
  if (auto watched = connect_crash_recovery(*web_view->view_, parent); !watched) {
    return std::unexpected(watched.error());
  }
  if (auto keys = connect_shell_keys(*web_view->controller_, parent); !keys) {
    return std::unexpected(keys.error());
  }
  if (auto bridged = connect_command_bridge(*web_view->view_, std::move(command)); !bridged) {
    return std::unexpected(bridged.error());
  }
  if (auto captures = connect_screen_capture_requests(*web_view->view_, permission); !captures) {
    return std::unexpected(captures.error());
  }
  if (auto asked = connect_permission_requests(*web_view->view_, std::move(permission)); !asked) {
    return std::unexpected(asked.error());
  }
  return web_view;
}

WebView::~WebView() {
  // Releases the event handlers and with them the hooks' captured state.
  if (controller_) controller_->Close();
}

void WebView::fit_to(HWND parent, int margin) {
  RECT client{};
  if (!GetClientRect(parent, &client)) return;
  InflateRect(&client, -margin, -margin);
  controller_->put_Bounds(client);
}

void WebView::set_visible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  controller_->put_IsVisible(visible ? TRUE : FALSE);
  // Hidden, the page keeps its scripts and connections running but the runtime may give
  // back what it can; a runtime before 1.0.1823 has no such level.
  if (const auto levels = view_.query<wv2::ICoreWebView2_19>(wv2::IID_ICoreWebView2_19)) {
    levels->put_MemoryUsageTargetLevel(visible ? wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL
                                               : wv2::COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
  }
}

void WebView::focus() { controller_->MoveFocus(wv2::COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }

void WebView::focus_from_edge(bool last) {
  controller_->MoveFocus(last ? wv2::COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS
                              : wv2::COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT);
}

void WebView::parent_moved() { controller_->NotifyParentWindowPositionChanged(); }

Status WebView::navigate(std::string_view href) {
  return hresult_status(view_->Navigate(util::to_utf16(href).c_str()), "navigating");
}

Status WebView::reload() { return hresult_status(view_->Reload(), "reloading"); }
Status WebView::print_page() { return win32::print_page(*view_); }

Status WebView::show_html(std::string_view html) {
  own_page_->expected = true;
  auto shown = hresult_status(view_->NavigateToString(util::to_utf16(html).c_str()),
                              "showing the shell's own page");
  if (!shown) own_page_->expected = false;
  return shown;
}

std::string WebView::document_title() const {
  util::CoTaskMemory<wchar_t> title;
  if (FAILED(view_->get_DocumentTitle(title.put())) || !title) return {};
  return util::to_utf8(title.get());
}

std::string WebView::source() const {
  util::CoTaskMemory<wchar_t> uri;
  if (FAILED(view_->get_Source(uri.put())) || !uri) return {};
  return util::to_utf8(uri.get());
}

}  // namespace tavelmir::platform::win32
