// A top-level Win32 window whose client area is one WebView2 web view.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/app_context.h"
#include "config/window_declaration.h"
#include "platform/backend.h"
#include "platform/page/page_engine.h"
#include "platform/page/window_page.h"
#include "platform/question_line.h"
#include "platform/win32/crashed_page.h"
#include "platform/win32/offline_page.h"
#include "platform/win32/taskbar_attention.h"
#include "platform/win32/ui_trace.h"
#include "platform/win32/web_view.h"
#include "platform/win32/webview2.h"
#include "util/handles_win.h"

namespace tavelmir::platform::win32 {

// The window is its page's engine (platform/page/page_engine.h): what the window page asks
// of the engine it carries out on the current web view.
class Win32NativeWindow final : public NativeWindow, private PageEngine {
 public:
  // Makes a new WebView2 environment of the same settings, for a web view whose creation
  // WebView2 asks to try again.
  using EnvironmentMaker = std::function<Result<ComPtr<wv2::ICoreWebView2Environment>>()>;

  // Creates the window hidden unless declared visible, sized from the declaration's logical
  // size at the window's DPI, placed by the system unless the declaration gives a position
  // or asks for it centred, then its web view, which starts loading the declaration's start
  // URL. Events reach `callbacks` once this returns. A web view whose creation fails as
  // WebView2 asks to retry is made once more, from `new_environment`'s environment.
  static Result<std::unique_ptr<Win32NativeWindow>> create(
      const std::wstring& window_class, wv2::ICoreWebView2Environment& environment,
      EnvironmentMaker new_environment, const config::WindowDeclaration& declaration,
      const config::AppContext& context, NativeWindowCallbacks callbacks);
  ~Win32NativeWindow() override;
  Win32NativeWindow(const Win32NativeWindow&) = delete;
  Win32NativeWindow& operator=(const Win32NativeWindow&) = delete;

  Status show() override;
  Status unminimize() override;
  Status set_focus() override;
  Status activate(const std::string& activation_token) override;
  Status navigate(const url::Url& url) override;
  // The page's print UI, as Ctrl+P opens it (the window's keys may call it).
  Status print_page();
  Status set_position(PhysicalPosition outer_position) override;
  Status set_size(PhysicalSize inner_size) override;
  Status maximize() override;
  Status close() override;
  Status ask(const Question& question, std::function<void(QuestionAnswer)> answered) override;
  Result<bool> is_minimized() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_visible() const override;
  Result<PhysicalSize> inner_size() const override;
  Result<PhysicalPosition> outer_position() const override;

  // The engine the window's page drives (platform/page/page_engine.h), for the back ends'
  // contract tests.
  PageEngine& page_engine() { return *this; }

  // The window procedure of every window class in WindowClasses.
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  Win32NativeWindow(const config::WindowDeclaration& declaration, NativeWindowCallbacks callbacks);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  // The page's process failed: the page, or the whole web view, comes back.
  void recover_page(PageFailure failure);
  void fit_web_view();
  void set_keys_on_frame(bool on);
  // The window page and its offline page, once the window exists: their timers and
  // network monitor post to it.
  void make_page(const config::WindowDeclaration& declaration, const config::AppContext& context);
  // Whether the window takes a reload key from the page (the window page decides).
  bool takes_reload_key(bool bypass_cache);
  std::string current_url() const override;
  bool load(const std::string& url) override;
  void show_html(const std::string& html) override;
  void reload(bool bypass_cache) override;
  void restart_and_load(const std::string& url) override;
  bool renew() override { return renew_web_view(); }
  // A new web view in place of the current one, with the same hooks; false if none could be
  // made.
  bool renew_web_view();
  // A web view from the current environment, or once from a new one when WebView2 asks
  // the controller's creation to be tried again.
  Result<std::unique_ptr<WebView>> make_web_view();
  void emit(const WindowEvent& event);
  Status require_window() const;
  // Shows the first waiting question unless one is open, and passes its answer on.
  void ask_next();
  // The window is going: every waiting question is answered Dismissed.
  void dismiss_questions();

  // Ours from WM_NCCREATE on; empty once the window has been destroyed.
  util::UniqueWindow window_;
  std::optional<config::LogicalSize> min_size_;
  std::optional<config::LogicalSize> max_size_;
  std::optional<config::Theme> theme_;
  NativeWindowCallbacks callbacks_;
  // What the web view was made of, to make it again when its browser process has ended.
  ComPtr<wv2::ICoreWebView2Environment> environment_;
  EnvironmentMaker new_environment_;
  config::WindowDeclaration declaration_;
  // What the window does with its page; before those that report to it, so that it goes
  // after them.
  std::unique_ptr<WindowPage> page_;
  // Before the web view, which reports to it, so that it goes after.
  std::unique_ptr<OfflinePage> offline_page_;
  std::unique_ptr<WebView> web_view_;
  util::UniqueIcon icon_;
  // The unread count and the call for attention on the taskbar button.
  std::unique_ptr<TaskbarAttention> attention_;
  const UINT taskbar_button_created_ = taskbar_button_created_message();
  QuestionLine questions_;
  // False once the window has gone. A dialog's modal loop may see this object destroyed;
  // the caller of the dialog keeps a copy to know.
  std::shared_ptr<bool> present_ = std::make_shared<bool>(true);
  // Events go out only once creation has finished.
  bool reporting_ = false;
  // A hidden window is maximised when it is shown, so that maximising never shows it.
  bool maximize_when_shown_ = false;
  // The keyboard is on the frame, having left the page (Tab past its edge, F6); a ring of
  // the system's highlight colour around the page shows it.
  bool keys_on_frame_ = false;
  UiTrace trace_ = UiTrace::from_environment();
};

}  // namespace tavelmir::platform::win32
