#include <windows.h>

#include <string>

#include "util/system_error.h"
#include "util/text_win.h"

namespace tavelmir::util {

Error system_error(SystemErrorCode code) {
  if (code >= 0) return Error{os_error_text(static_cast<DWORD>(code))};
  const auto result = static_cast<HRESULT>(code);
  std::string text = hresult_text(result);
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) {
    text += ": " + os_error_text(static_cast<DWORD>(HRESULT_CODE(result)));
  }
  return Error{std::move(text)};
}

Error system_error(std::string_view what, SystemErrorCode code) {
  return Error{std::string(what) + ": " + system_error(code).message};
}

}  // namespace tavelmir::util
