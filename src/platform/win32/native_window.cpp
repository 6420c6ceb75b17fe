#include "platform/win32/native_window.h"

#include <climits>
#include <utility>

#include "platform/win32/dpi.h"
#include "platform/win32/utf16.h"
#include "platform/win32/window_icon.h"
#include "platform/win32/window_theme.h"

namespace tavelmir::platform::win32 {
namespace {

DWORD window_style(const config::WindowDeclaration& declaration) {
  // The web view is a child window: the frame must not paint over it.
  DWORD style = WS_CLIPCHILDREN;
  style |= declaration.decorations ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU) : WS_POPUP;
  if (declaration.resizable) style |= WS_THICKFRAME;
  if (declaration.maximizable) style |= WS_MAXIMIZEBOX;
  if (declaration.minimizable) style |= WS_MINIMIZEBOX;
  return style;
}

DWORD window_ex_style(const config::WindowDeclaration& declaration) {
  return declaration.always_on_top ? WS_EX_TOPMOST : 0;
}

Status win32_failure(const char* what) {
  return fail(std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")");
}

SIZE outer_size(HWND window, LONG inner_width, LONG inner_height, UINT dpi) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  const RECT outer =
      outer_rect_for_client(RECT{0, 0, inner_width, inner_height}, style, ex_style, dpi);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

// In the middle of the work area of the monitor the window is on.
void center_on_monitor(HWND window) {
  RECT frame{};
  if (!GetWindowRect(window, &frame)) return;
  const SIZE outer{frame.right - frame.left, frame.bottom - frame.top};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& area = monitor.rcWork;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - outer.cx) / 2,
               area.top + (area.bottom - area.top - outer.cy) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

Win32Window::Win32Window(const config::WindowDeclaration& declaration,
                         NativeWindowCallbacks callbacks)
    : min_size_(declaration.min_size),
      max_size_(declaration.max_size),
      theme_(declaration.theme),
      callbacks_(std::move(callbacks)) {}

Result<std::unique_ptr<Win32Window>> Win32Window::create(
    const std::wstring& window_class, wv2::ICoreWebView2Environment& environment,
    const config::WindowDeclaration& declaration, const config::AppContext& context,
    NativeWindowCallbacks callbacks) {
  std::unique_ptr<Win32Window> window(new Win32Window(declaration, std::move(callbacks)));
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
  HWND handle = CreateWindowExW(ex_style, window_class.c_str(), to_utf16(declaration.title).c_str(),
                                style, x, y, first.right - first.left, first.bottom - first.top,
                                nullptr, nullptr, GetModuleHandleW(nullptr), window.get());
  if (handle == nullptr) return std::unexpected(win32_failure("creating the window").error());

  const UINT dpi = window_dpi(handle);
  const SIZE outer = outer_size(handle, to_physical(declaration.size.width, dpi),
                                to_physical(declaration.size.height, dpi), dpi);
  SetWindowPos(handle, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (declaration.centered && !declaration.position) center_on_monitor(handle);

  apply_frame_theme(handle, wants_dark_frame(window->theme_));
  window->icon_ = create_icon(context.default_window_icon);
  if (window->icon_ != nullptr) {
    SendMessageW(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon_));
    SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window->icon_));
  }

  auto web_view = WebView::create(environment, handle, declaration, window->callbacks_.navigation,
                                  window->callbacks_.new_window);
  if (!web_view) return std::unexpected(std::move(web_view.error()));
  window->web_view_ = std::move(*web_view);
  if (auto started = window->web_view_->navigate(declaration.start_url.href()); !started) {
    return std::unexpected(std::move(started.error()));
  }
  // Declared states apply before anyone hears of the window.
  if (declaration.maximized) window->maximize_when_shown_ = true;
  if (declaration.visible) (void)window->show();
  window->reporting_ = true;
  return window;
}

Win32Window::~Win32Window() {
  if (window_ != nullptr) {
    // Gone without a word: the owner is letting go of this window itself.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    web_view_.reset();
    DestroyWindow(window_);
    window_ = nullptr;
  }
  if (icon_ != nullptr) DestroyIcon(icon_);
}

LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(creation->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      apply_track_sizes(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      // The system suggests a rectangle that keeps the window's logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (web_view_) {
        web_view_->fit_to(window_);
        // A minimised web view stops painting and throttles its page.
        web_view_->set_visible(wparam != SIZE_MINIMIZED);
      }
      emit(WindowResized{PhysicalSize{LOWORD(lparam), HIWORD(lparam)}});
      return 0;
    case WM_MOVE: {
      if (web_view_) web_view_->parent_moved();
      RECT outer{};
      if (GetWindowRect(window_, &outer))
        emit(WindowMoved{PhysicalPosition{outer.left, outer.top}});
      return 0;
    }
    case WM_SETFOCUS:
      // Keyboard input belongs to the page.
      if (web_view_) web_view_->focus();
      return 0;
    case WM_SETTINGCHANGE:
      // The user switched between light and dark apps: follow unless a theme is declared.
      if (is_theme_change(message, lparam)) apply_frame_theme(window_, wants_dark_frame(theme_));
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_CLOSE:
      // Never vetoed: the callback hears of it, then the window goes.
      emit(WindowCloseRequested{});
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY: {
      web_view_.reset();
      HWND gone = std::exchange(window_, nullptr);
      SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
      // Last: the owner may let go of this object once it has heard of it.
      emit(WindowDestroyed{});
      return 0;
    }
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void Win32Window::emit(const WindowEvent& event) {
  if (reporting_ && callbacks_.event) callbacks_.event(event);
}

void Win32Window::apply_track_sizes(MINMAXINFO& info) const {
  const UINT dpi = window_dpi(window_);
  if (min_size_) {
    const SIZE outer = outer_size(window_, to_physical(min_size_->width, dpi),
                                  to_physical(min_size_->height, dpi), dpi);
    info.ptMinTrackSize = POINT{outer.cx, outer.cy};
  }
  if (max_size_) {
    const SIZE outer = outer_size(window_, to_physical(max_size_->width, dpi),
                                  to_physical(max_size_->height, dpi), dpi);
    info.ptMaxTrackSize = POINT{outer.cx, outer.cy};
  }
}

Status Win32Window::require_window() const {
  if (window_ == nullptr) return fail("the window has been destroyed");
  return {};
}

Status Win32Window::show() {
  if (auto alive = require_window(); !alive) return alive;
  ShowWindow(window_, std::exchange(maximize_when_shown_, false) ? SW_SHOWMAXIMIZED : SW_SHOW);
  return {};
}

Status Win32Window::unminimize() {
  if (auto alive = require_window(); !alive) return alive;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  return {};
}

Status Win32Window::set_focus() {
  if (auto alive = require_window(); !alive) return alive;
  // Windows may refuse to bring a window to the front; the request is still made.
  SetForegroundWindow(window_);
  SetFocus(window_);
  return {};
}

Status Win32Window::navigate(const url::Url& url) {
  if (auto alive = require_window(); !alive) return alive;
  return web_view_->navigate(url.href());
}

Status Win32Window::set_position(PhysicalPosition outer_position) {
  if (auto alive = require_window(); !alive) return alive;
  if (!SetWindowPos(window_, nullptr, outer_position.x, outer_position.y, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return win32_failure("moving the window");
  }
  return {};
}

Status Win32Window::set_size(PhysicalSize inner_size) {
  if (auto alive = require_window(); !alive) return alive;
  if (inner_size.width > INT_MAX / 2 || inner_size.height > INT_MAX / 2) {
    return fail("the window size is out of range");
  }
  const SIZE outer = outer_size(window_, static_cast<LONG>(inner_size.width),
                                static_cast<LONG>(inner_size.height), window_dpi(window_));
  if (!SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return win32_failure("resizing the window");
  }
  return {};
}

Status Win32Window::maximize() {
  if (auto alive = require_window(); !alive) return alive;
  if (!IsWindowVisible(window_)) {
    maximize_when_shown_ = true;
    return {};
  }
  ShowWindow(window_, SW_MAXIMIZE);
  return {};
}

Status Win32Window::close() {
  if (auto alive = require_window(); !alive) return alive;
  // Through the message queue, as a click on the close button would.
  if (!PostMessageW(window_, WM_CLOSE, 0, 0)) return win32_failure("closing the window");
  return {};
}

Result<bool> Win32Window::is_minimized() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return IsIconic(window_) != FALSE;
}

Result<bool> Win32Window::is_maximized() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return maximize_when_shown_ || IsZoomed(window_) != FALSE;
}

Result<bool> Win32Window::is_visible() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return IsWindowVisible(window_) != FALSE;
}

Result<PhysicalSize> Win32Window::inner_size() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  RECT client{};
  if (!GetClientRect(window_, &client)) {
    return std::unexpected(win32_failure("reading the window size").error());
  }
  return PhysicalSize{static_cast<std::uint32_t>(client.right - client.left),
                      static_cast<std::uint32_t>(client.bottom - client.top)};
}

Result<PhysicalPosition> Win32Window::outer_position() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  RECT outer{};
  if (!GetWindowRect(window_, &outer)) {
    return std::unexpected(win32_failure("reading the window position").error());
  }
  return PhysicalPosition{outer.left, outer.top};
}

Result<double> Win32Window::scale_factor() const {
  if (auto alive = require_window(); !alive) return std::unexpected(alive.error());
  return static_cast<double>(window_dpi(window_)) / BASE_DPI;
}

}  // namespace tavelmir::platform::win32
