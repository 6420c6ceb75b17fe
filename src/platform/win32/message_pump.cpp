#include "platform/win32/message_pump.h"

#include <windows.h>

namespace tavelmir::platform::win32 {

bool dispatch_messages_until(const std::function<bool()>& done) {
  while (!done()) {
    MSG message{};
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (got == -1) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

}  // namespace tavelmir::platform::win32
