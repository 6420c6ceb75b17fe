// The status of a COM call: success, or an error that names what failed and the HRESULT.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "util/result.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {

// "<what> failed: 0x80004005" for a failure.
inline Status hresult_status(HRESULT result, std::string_view what) {
  if (SUCCEEDED(result)) return {};
  return fail(std::string(what) + " failed: " + util::hresult_text(result));
}

}  // namespace tavelmir::platform::win32
