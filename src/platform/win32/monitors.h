// The display's monitors in physical pixels.
#pragma once

#include <vector>

#include "platform/types.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// Each monitor's full bounds (not its work area).
Result<std::vector<Monitor>> list_monitors();

}  // namespace tavelmir::platform::win32
