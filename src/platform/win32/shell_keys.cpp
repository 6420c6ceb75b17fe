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
    case VK_F5:
      return Key::F5;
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
        const auto action = shell_action(key_press_of(key), KeyScope::Page);
        if (action != ShellAction::Reload && action != ShellAction::ReloadBypassingCache) {
          return S_OK;
        }
        const WPARAM bypass = action == ShellAction::ReloadBypassingCache ? 1 : 0;
        if (SendMessageW(window, RELOAD_KEY_MESSAGE, bypass, 0) != 0) args->put_Handled(TRUE);
        return S_OK;
      });
  wv2::EventRegistrationToken token{};
  return hresult_status(controller.add_AcceleratorKeyPressed(on_key.get(), &token),
                        "installing the accelerator key handler");
}

}  // namespace tavelmir::platform::win32
