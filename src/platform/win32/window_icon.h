// A window icon made from raw RGBA pixels.
#pragma once

#include <windows.h>

#include "config/app_context.h"
#include "util/handles_win.h"

namespace tavelmir::platform::win32 {

// None when the image is empty or its size does not match its pixel bytes.
util::UniqueIcon create_icon(const config::RgbaImage& image);

}  // namespace tavelmir::platform::win32
