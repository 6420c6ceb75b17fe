#include "platform/win32/app_user_model_id.h"

#include <windows.h>
// After windows.h.
#include <shobjidl.h>

#include <string>
#include <utility>

#include "util/system_error.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {

Status set_app_user_model_id(std::string_view identifier) {
  // Windows takes at most 128 characters, without spaces.
  if (identifier.empty() || identifier.size() > 128 ||
      identifier.find(' ') != std::string_view::npos) {
    std::string message = "not an AppUserModelID (at most 128 characters, no spaces): ";
    message.append(identifier);
    return fail(std::move(message));
  }
  const std::wstring wide = util::to_utf16(identifier);
  if (const HRESULT result = SetCurrentProcessExplicitAppUserModelID(wide.c_str());
      FAILED(result)) {
    return fail(util::system_error("cannot set the AppUserModelID", result));
  }
  return {};
}

}  // namespace tavelmir::platform::win32
