// The status of a COM call: success, or an error that names what failed and the HRESULT.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "util/result.h"
#include "util/system_error.h"

namespace tavelmir::platform::win32 {

// "<what> failed: 0x80004005" for a failure (util::system_error's words).
inline Status hresult_status(HRESULT result, std::string_view what) {
  if (SUCCEEDED(result)) return {};
  return fail(util::system_error(std::string(what) + " failed", result));
}

}  // namespace tavelmir::platform::win32
