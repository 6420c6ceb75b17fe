// The display's monitors in physical pixels.
#pragma once

#include <vector>

#include "platform/result.h"
#include "platform/types.h"

namespace tavelmir::platform::win32 {

// Each monitor's full bounds (not its work area).
Result<std::vector<Monitor>> list_monitors();

}  // namespace tavelmir::platform::win32
