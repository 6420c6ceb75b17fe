#include "platform/win32/shell_keys.h"

#include "platform/win32/com_callback.h"
#include "platform/win32/hresult_status.h"

namespace tavelmir::platform::win32 {
namespace {

Key key_of(UINT key) {
  switch (key) {
    case 'F':
      return Key::F;
    case 'R':
      return Key::R;
    case VK_F3:
      return Key::F3;
    case VK_F4:
      return Key::F4;
    case VK_F5:
      return Key::F5;
    case VK_F6:
      return Key::F6;
    case VK_F7:
      return Key::F7;
    case VK_SPACE:
      return Key::Space;
    case VK_LEFT:
      return Key::Left;
    case VK_RIGHT:
      return Key::Right;
    case VK_RETURN:
      return Key::Enter;
    case VK_ESCAPE:
      return Key::Escape;
    default:
      return Key::Other;
  }
}

bool down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

KeyPress key_press_of(UINT key) {
  Modifiers modifiers = Modifiers::None;
  if (down(VK_CONTROL)) modifiers = modifiers | Modifiers::Control;
  if (down(VK_SHIFT)) modifiers = modifiers | Modifiers::Shift;
  if (down(VK_MENU)) modifiers = modifiers | Modifiers::Alt;
  if (down(VK_LWIN) || down(VK_RWIN)) modifiers = modifiers | Modifiers::Meta;
  return KeyPress{key_of(key), modifiers};
}

Status connect_shell_keys(wv2::ICoreWebView2Controller& controller, HWND window) {
  auto on_key = AcceleratorKeyPressedHandler::create(
      [window](wv2::ICoreWebView2Controller*,
               wv2::ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        wv2::COREWEBVIEW2_KEY_EVENT_KIND kind{};
        UINT key = 0;
        if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) {
          return S_OK;
        }
        if (kind != wv2::COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
            kind != wv2::COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
          return S_OK;
        }
        KeyPress press = key_press_of(key);
        // A system key's message says whether Alt is down (bit 29, its context code).
        INT lparam = 0;
        if (kind == wv2::COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN &&
            SUCCEEDED(args->get_KeyEventLParam(&lparam)) && (lparam & (1 << 29)) != 0) {
          press.modifiers = press.modifiers | Modifiers::Alt;
        }
        const auto action = shell_action(press, KeyScope::Page);
        if (!action) return S_OK;
        switch (*action) {
          case ShellAction::Reload:
          case ShellAction::ReloadBypassingCache: {
            const WPARAM bypass = action == ShellAction::ReloadBypassingCache ? 1 : 0;
            if (SendMessageW(window, RELOAD_KEY_MESSAGE, bypass, 0) != 0) args->put_Handled(TRUE);
            return S_OK;
          }
          // The window's own keys never reach the page, which could swallow them: the
          // window gets them as the system would give them to a window without a web view.
          case ShellAction::CloseWindow:
            args->put_Handled(TRUE);
            PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return S_OK;
          case ShellAction::WindowMenu:
            args->put_Handled(TRUE);
            PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
            return S_OK;
          case ShellAction::NextPane:
          case ShellAction::PreviousPane:
            args->put_Handled(TRUE);
            PostMessageW(window, KEYBOARD_LEAVES_PAGE_MESSAGE, 0, 0);
            return S_OK;
          default:
            // WebView2's own: back, forward, find, caret browsing (F7).
            return S_OK;
        }
      });
  wv2::EventRegistrationToken token{};
  if (auto added = hresult_status(controller.add_AcceleratorKeyPressed(on_key.get(), &token),
                                  "installing the accelerator key handler");
      !added) {
    return added;
  }
  // Tab past the page's last element (Shift+Tab before its first): the keyboard leaves the
  // web view for the window, instead of going round the page for ever.
  auto on_leave = MoveFocusRequestedHandler::create(
      [window](wv2::ICoreWebView2Controller*, wv2::ICoreWebView2MoveFocusRequestedEventArgs* args) {
        if (args == nullptr) return E_POINTER;
        wv2::COREWEBVIEW2_MOVE_FOCUS_REASON reason{};
        if (FAILED(args->get_Reason(&reason)) ||
            reason == wv2::COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC) {
          return S_OK;
        }
        args->put_Handled(TRUE);
        PostMessageW(window, KEYBOARD_LEAVES_PAGE_MESSAGE, 0, 0);
        return S_OK;
      });
  return hresult_status(controller.add_MoveFocusRequested(on_leave.get(), &token),
                        "installing the focus handler");
}

}  // namespace tavelmir::platform::win32
