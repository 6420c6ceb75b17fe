// A window icon made from raw RGBA pixels.
#pragma once

#include <windows.h>

#include "config/app_context.h"

namespace tavelmir::platform::win32 {

// Null when the image is empty or its size does not match its pixel bytes. The caller
// owns the icon (DestroyIcon).
HICON create_icon(const config::RgbaImage& image);

}  // namespace tavelmir::platform::win32
