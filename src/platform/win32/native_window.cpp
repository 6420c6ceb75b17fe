#include "platform/win32/native_window.h"

#include <chrono>
#include <climits>
#include <string>
#include <utility>
#include <variant>

#include "platform/startup_trace.h"
#include "platform/win32/dpi.h"
#include "platform/win32/question_dialog.h"
#include "platform/win32/shell_keys.h"
#include "platform/win32/window_icon.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_setup.h"
#include "platform/win32/window_theme.h"
#include "util/system_error.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

// How wide the focus ring around the page is, in logical pixels.
constexpr double FOCUS_RING_WIDTH = 3;

}  // namespace

Win32NativeWindow::Win32NativeWindow(const config::WindowDeclaration& declaration,
                                     NativeWindowCallbacks callbacks)
    : min_size_(declaration.min_size),
      max_size_(declaration.max_size),
      theme_(declaration.theme),
      callbacks_(std::move(callbacks)),
      declaration_(declaration) {}

void Win32NativeWindow::make_page(const config::WindowDeclaration& declaration,
                                  const config::AppContext& context) {
  WindowOfflineSources offline = offline_sources(window_.get(), context.config.display_name);
  // WebView2 repeats its unresponsive reports while the page stays stuck, and its browser
  // reloads by itself on the keys the shell leaves alone.
  page_ = std::make_unique<WindowPage>(
      static_cast<PageEngine&>(*this), EngineTraits{UnresponsiveSignal::Repeated, false},
      PageCrashes::of_window(context, declaration), std::string(declaration.start_url.href()),
      std::move(offline.sources));
  page_->report_to([this](PageIncident incident) { emit(incident); });
  offline_page_ = std::make_unique<OfflinePage>(window_.get(), page_->offline(), offline);
}

Result<std::unique_ptr<Win32NativeWindow>> Win32NativeWindow::create(
    const std::wstring& window_class, wv2::ICoreWebView2Environment& environment,
    EnvironmentMaker new_environment, const config::WindowDeclaration& declaration,
    const config::AppContext& context, NativeWindowCallbacks callbacks) {
  std::unique_ptr<Win32NativeWindow> window(
      new Win32NativeWindow(declaration, std::move(callbacks)));
  const DWORD style = window_style(declaration);
  const DWORD ex_style = window_ex_style(declaration);

  // First sized at the system DPI; corrected below once the window's own DPI is known.
  const UINT system_dpi = window_dpi(nullptr);
  const RECT first =
      outer_rect_for_client(RECT{0, 0, to_physical(declaration.size.width, system_dpi),
                                 to_physical(declaration.size.height, system_dpi)},
                            style, ex_style, system_dpi);
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (declaration.position) {
    x = to_physical(declaration.position->x, system_dpi);
    y = to_physical(declaration.position->y, system_dpi);
  }
  // Hidden: no WS_VISIBLE. The window procedure takes `window` over in WM_NCCREATE.
  HWND handle =
      CreateWindowExW(ex_style, window_class.c_str(), util::to_utf16(declaration.title).c_str(),
                      style, x, y, first.right - first.left, first.bottom - first.top, nullptr,
                      nullptr, GetModuleHandleW(nullptr), window.get());
  if (handle == nullptr)
    return fail(util::system_error("creating the window failed", GetLastError()));

  apply_declared_size(handle, declaration);
  apply_frame_theme(handle, wants_dark_frame(window->theme_));
  window->icon_ = create_icon(context.default_window_icon);
  if (window->icon_) {
    const auto icon = reinterpret_cast<LPARAM>(window->icon_.get());
    SendMessageW(handle, WM_SETICON, ICON_BIG, icon);
    SendMessageW(handle, WM_SETICON, ICON_SMALL, icon);
  }

  window->attention_ = std::make_unique<TaskbarAttention>(handle, UiTrace::from_environment());
  window->environment_ = ComPtr<wv2::ICoreWebView2Environment>::share(&environment);
  window->new_environment_ = std::move(new_environment);
  window->make_page(declaration, context);
  auto web_view = window->make_web_view();
  if (!web_view) return std::unexpected(std::move(web_view.error()));
  window->web_view_ = std::move(*web_view);
  if (auto started = window->web_view_->navigate(declaration.start_url.href()); !started) {
    return std::unexpected(std::move(started.error()));
  }
  // Declared states apply before anyone hears of the window.
  if (declaration.maximized) window->maximize_when_shown_ = true;
  // The window was made just above, so showing it cannot find it gone.
  if (declaration.visible) ignore_result(window->show());
  window->reporting_ = true;
  return window;
}

Win32NativeWindow::~Win32NativeWindow() {
  // Waiting questions go unanswered: their callbacks are dropped, not called, while the
  // owner lets go of the window.
  *present_ = false;
  if (window_) {
    // Gone without a word: the owner is letting go of this window itself.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    web_view_.reset();
    window_.reset();
  }
  // The icon goes after the window that showed it.
}

LRESULT CALLBACK Win32NativeWindow::procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32NativeWindow*>(creation->lpCreateParams);
    self->window_.reset(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT Win32NativeWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (offline_page_ && offline_page_->handle(message, wparam)) {
    return message == WM_POWERBROADCAST ? TRUE : 0;
  }
  if (message == taskbar_button_created_ && attention_) {
    attention_->button_created();
    return 0;
  }
  switch (message) {
    case WM_ACTIVATE:
      if (attention_) attention_->attention().on_front(LOWORD(wparam) != WA_INACTIVE);
      return DefWindowProcW(window_.get(), message, wparam, lparam);
    case TITLE_CHANGED_MESSAGE:
      if (attention_ && web_view_) attention_->attention().on_title(web_view_->document_title());
      return 0;
    case NOTIFICATION_SHOWN_MESSAGE:
      if (attention_) attention_->attention().on_notification();
      return 0;
    case WM_GETMINMAXINFO:
      apply_track_sizes(window_.get(), min_size_, max_size_,
                        *reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      // The system suggests a rectangle that keeps the window's logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_.get(), nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (web_view_) {
        fit_web_view();
        // A minimised web view stops painting and throttles its page.
        web_view_->set_visible(wparam != SIZE_MINIMIZED);
      }
      emit(WindowResized{PhysicalSize{LOWORD(lparam), HIWORD(lparam)}});
      return 0;
    case WM_MOVE: {
      if (web_view_) web_view_->parent_moved();
      RECT outer{};
      if (GetWindowRect(window_.get(), &outer))
        emit(WindowMoved{PhysicalPosition{outer.left, outer.top}});
      return 0;
    }
    case WM_SETFOCUS:
      // Keyboard input belongs to the page, unless it has just left the page for the frame.
      if (web_view_ && !keys_on_frame_) web_view_->focus();
      return 0;
    case WM_KILLFOCUS:
      set_keys_on_frame(false);
      return 0;
    case KEYBOARD_LEAVES_PAGE_MESSAGE:
      if (!web_view_) return 0;
      set_keys_on_frame(true);
      SetFocus(window_.get());
      trace_.note("keyboard on the window");
      return 0;
    case WM_PAINT:
      if (keys_on_frame_) {
        // The focus ring around the page: the system's highlight colour, which high
        // contrast sets too.
        PAINTSTRUCT paint{};
        if (HDC dc = BeginPaint(window_.get(), &paint); dc != nullptr) {
          RECT client{};
          GetClientRect(window_.get(), &client);
          FillRect(dc, &client, GetSysColorBrush(COLOR_HIGHLIGHT));
          EndPaint(window_.get(), &paint);
        }
        return 0;
      }
      return DefWindowProcW(window_.get(), message, wparam, lparam);
    case WM_KEYDOWN:
      // On the frame: Tab goes back into the page at its first element, Shift+Tab at its
      // last, F6 where it was.
      if (keys_on_frame_ && web_view_ && (wparam == VK_TAB || wparam == VK_F6)) {
        set_keys_on_frame(false);
        if (wparam == VK_F6) {
          web_view_->focus();
        } else {
          web_view_->focus_from_edge((GetKeyState(VK_SHIFT) & 0x8000) != 0);
        }
        trace_.note("keyboard back in the page");
        return 0;
      }
      return DefWindowProcW(window_.get(), message, wparam, lparam);
    case WM_SETTINGCHANGE:
      // The user switched between light and dark apps: follow unless a theme is declared.
      if (is_theme_change(message, lparam))
        apply_frame_theme(window_.get(), wants_dark_frame(theme_));
      return DefWindowProcW(window_.get(), message, wparam, lparam);
    case PAGE_FAILED_MESSAGE:
      recover_page(static_cast<PageFailure>(wparam));
      return 0;
    case RELOAD_KEY_MESSAGE: {
      // The key is sent, so it overtakes page failures posted before it; those come first,
      // so that the key meets the page as it was when the key was pressed.
      MSG failed{};
      while (PeekMessageW(&failed, window_.get(), PAGE_FAILED_MESSAGE, PAGE_FAILED_MESSAGE,
                          PM_REMOVE)) {
        recover_page(static_cast<PageFailure>(failed.wParam));
      }
      return takes_reload_key(wparam != 0) ? 1 : 0;
    }
    case RELOAD_MESSAGE:
      if (window_ && web_view_) page_->reload(wparam != 0, std::chrono::steady_clock::now());
      return 0;
    case QUESTION_MESSAGE:
      ask_next();
      return 0;
    case WM_QUERYENDSESSION:
      // The session may end: nothing here asks the user anything first.
      return TRUE;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns: Exit is heard (and the state
      // saved) inside the call. The loop then ends as usual should the process live on.
      if (wparam != FALSE && callbacks_.session_ending) callbacks_.session_ending();
      return 0;
    case WM_CLOSE:
      // Never vetoed: the callback hears of it, then the window goes.
      emit(WindowCloseRequested{});
      DestroyWindow(window_.get());
      return 0;
    case WM_DESTROY: {
      *present_ = false;
      dismiss_questions();
      web_view_.reset();
      // Windows is destroying it already.
      HWND gone = window_.release();
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      // Last: the owner may let go of this object once it has heard of it.
      emit(WindowDestroyed{});
      return 0;
    }
    default:
      return DefWindowProcW(window_.get(), message, wparam, lparam);
  }
}

void Win32NativeWindow::fit_web_view() {
  // With the keyboard on the frame, the page leaves room for the focus ring around it.
  web_view_->fit_to(window_.get(),
                    keys_on_frame_ ? to_physical(FOCUS_RING_WIDTH, window_dpi(window_.get())) : 0);
}

void Win32NativeWindow::set_keys_on_frame(bool on) {
  if (keys_on_frame_ == on) return;
  keys_on_frame_ = on;
  if (!window_ || !web_view_) return;
  fit_web_view();
  InvalidateRect(window_.get(), nullptr, TRUE);
}

void Win32NativeWindow::recover_page(PageFailure failure) {
  if (!window_ || !web_view_) return;
  const auto now = std::chrono::steady_clock::now();
  if (failure == PageFailure::PageUnresponsive) {
    page_->on_unresponsive(now);
    return;
  }
  // The controller is closed with its browser process: the page asks for a new one.
  const bool browser = failure == PageFailure::BrowserProcessGone;
  page_->on_process_gone(browser ? WindowPage::ProcessGone::Engine : WindowPage::ProcessGone::Page,
                         now, browser ? "browser process exited" : "render process exited");
}

bool Win32NativeWindow::takes_reload_key(bool bypass_cache) {
  if (!window_ || !web_view_) return false;
  // A page WebView2 can reload itself keeps the key.
  if (!page_->on_reload_key(bypass_cache, std::chrono::steady_clock::now())) return false;
  // Posted: a new controller cannot be made inside the old one's event.
  return PostMessageW(window_.get(), RELOAD_MESSAGE, bypass_cache ? 1 : 0, 0) != FALSE;
}

// The page engine, on the current web view. Each is best effort: a view that refuses is
// left as it is, and the next failure or key tries again.

std::string Win32NativeWindow::current_url() const { return web_view_ ? web_view_->source() : ""; }

bool Win32NativeWindow::load(const std::string& url) {
  return web_view_ && web_view_->navigate(url);
}

void Win32NativeWindow::show_html(const std::string& html) {
  if (web_view_) ignore_result(web_view_->show_html(html));
}

void Win32NativeWindow::reload(bool /*bypass_cache*/) {
  // WebView2 has one reload, which revalidates what its cache holds.
  if (web_view_) ignore_result(web_view_->reload());
}

void Win32NativeWindow::restart_and_load(const std::string& url) {
  // Closing the controller ends the stuck render process; the crashed page's count stays
  // as it is.
  if (!window_ || !renew_web_view()) return;
  ignore_result(web_view_->navigate(url));
  if (GetForegroundWindow() == window_.get()) web_view_->focus();
}

bool Win32NativeWindow::renew_web_view() {
  web_view_.reset();
  auto made = make_web_view();
  if (!made) return false;
  web_view_ = std::move(*made);
  web_view_->set_visible(!IsIconic(window_.get()));
  if (GetFocus() == window_.get()) web_view_->focus();
  return true;
}

Result<std::unique_ptr<WebView>> Win32NativeWindow::make_web_view() {
  const auto attempt = [this] {
    return WebView::create(*environment_, window_.get(), declaration_, callbacks_.navigation,
                           callbacks_.new_window, callbacks_.command, callbacks_.permission,
                           &offline_page_->loads());
  };
  auto made = attempt();
  if (made) return std::move(*made);
  // Once only: a runtime that keeps failing is not going to start after all.
  if (!made.error().retry_with_new_environment || !new_environment_) {
    return fail(std::move(made.error().error));
  }
  auto fresh = new_environment_();
  if (!fresh) return fail(std::move(made.error().error));
  environment_ = std::move(*fresh);
  made = attempt();
  if (made) return std::move(*made);
  return fail(std::move(made.error().error));
}

void Win32NativeWindow::emit(const WindowEvent& event) {
  if (reporting_ && callbacks_.event) callbacks_.event(event);
}

Status Win32NativeWindow::require_window() const {
  if (!window_) return fail("the window has been destroyed");
  return {};
}

Status Win32NativeWindow::show() {
  if (auto alive = require_window(); !alive) return alive;
  ShowWindow(window_.get(),
             std::exchange(maximize_when_shown_, false) ? SW_SHOWMAXIMIZED : SW_SHOW);
  StartupTrace::from_environment().mark("window shown");
  return {};
}

Status Win32NativeWindow::unminimize() {
  if (auto alive = require_window(); !alive) return alive;
  if (IsIconic(window_.get())) ShowWindow(window_.get(), SW_RESTORE);
  return {};
}

Status Win32NativeWindow::set_focus() {
  if (auto alive = require_window(); !alive) return alive;
  // Windows may refuse to bring a window to the front; the request is still made.
  SetForegroundWindow(window_.get());
  SetFocus(window_.get());
  return {};
}

Status Win32NativeWindow::activate(const std::string& /*activation_token*/) {
  // The Windows hand-off carries no token: the running instance is let come forward there
  // by the launch's AllowSetForegroundWindow.
  return set_focus();
}

Status Win32NativeWindow::navigate(const url::Url& url) {
  if (auto alive = require_window(); !alive) return alive;
  return web_view_->navigate(url.href());
}

Status Win32NativeWindow::print_page() {
  if (auto alive = require_window(); !alive) return alive;
  return web_view_->print_page();
}

Status Win32NativeWindow::set_position(PhysicalPosition outer_position) {
  if (auto alive = require_window(); !alive) return alive;
  if (!SetWindowPos(window_.get(), nullptr, outer_position.x, outer_position.y, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return fail(util::system_error("moving the window failed", GetLastError()));
  }
  return {};
}

Status Win32NativeWindow::set_size(PhysicalSize inner_size) {
  if (auto alive = require_window(); !alive) return alive;
  if (inner_size.width > INT_MAX / 2 || inner_size.height > INT_MAX / 2) {
    return fail("the window size is out of range");
  }
  const SIZE outer = outer_size(window_.get(), static_cast<LONG>(inner_size.width),
                                static_cast<LONG>(inner_size.height), window_dpi(window_.get()));
  if (!SetWindowPos(window_.get(), nullptr, 0, 0, outer.cx, outer.cy,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return fail(util::system_error("resizing the window failed", GetLastError()));
  }
  return {};
}

Status Win32NativeWindow::maximize() {
  if (auto alive = require_window(); !alive) return alive;
  if (!IsWindowVisible(window_.get())) {
    maximize_when_shown_ = true;
    return {};
  }
  ShowWindow(window_.get(), SW_MAXIMIZE);
  return {};
}

Status Win32NativeWindow::ask(const Question& question,
                              std::function<void(QuestionAnswer)> answered) {
  if (auto alive = require_window(); !alive) return alive;
  if (!answered) return fail("a question needs someone to hear its answer");
  questions_.add(question, std::move(answered));
  // Shown from the loop, so that the answer never comes inside this call. While a dialog
  // is open, the next one follows it.
  if (!questions_.open() && !PostMessageW(window_.get(), QUESTION_MESSAGE, 0, 0)) {
    questions_.take_back_last();
    return fail(util::system_error("asking the user failed", GetLastError()));
  }
  return {};
}

void Win32NativeWindow::ask_next() {
  if (!window_) return;
  auto next = questions_.open_next();
  if (!next) return;
  const std::shared_ptr<bool> present = present_;
  HWND owner = window_.get();
  const auto shown = show_question(owner, next->question);
  // The dialog's loop has run every message meanwhile: only locals are safe until the
  // window is known to be here still.
  if (!*present) return next->answered(QuestionAnswer::Dismissed);
  questions_.closed();
  if (questions_.waiting()) PostMessageW(owner, QUESTION_MESSAGE, 0, 0);
  // No dialog after all: as if it had been closed without an answer.
  next->answered(shown ? *shown : QuestionAnswer::Dismissed);
}

void Win32NativeWindow::dismiss_questions() {
  for (auto& question : questions_.take_waiting()) question.answered(QuestionAnswer::Dismissed);
}

Status Win32NativeWindow::close() {
  if (auto alive = require_window(); !alive) return alive;
  // Through the message queue, as a click on the close button would.
  if (!PostMessageW(window_.get(), WM_CLOSE, 0, 0))
    return fail(util::system_error("closing the window failed", GetLastError()));
  return {};
}

Result<bool> Win32NativeWindow::is_minimized() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return IsIconic(window_.get()) != FALSE;
}

Result<bool> Win32NativeWindow::is_maximized() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return maximize_when_shown_ || IsZoomed(window_.get()) != FALSE;
}

Result<bool> Win32NativeWindow::is_visible() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return IsWindowVisible(window_.get()) != FALSE;
}

Result<PhysicalSize> Win32NativeWindow::inner_size() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  RECT client{};
  if (!GetClientRect(window_.get(), &client)) {
    return fail(util::system_error("reading the window size failed", GetLastError()));
  }
  return PhysicalSize{static_cast<std::uint32_t>(client.right - client.left),
                      static_cast<std::uint32_t>(client.bottom - client.top)};
}

Result<PhysicalPosition> Win32NativeWindow::outer_position() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  RECT outer{};
  if (!GetWindowRect(window_.get(), &outer)) {
    return fail(util::system_error("reading the window position failed", GetLastError()));
  }
  return PhysicalPosition{outer.left, outer.top};
}

}  // namespace tavelmir::platform::win32
