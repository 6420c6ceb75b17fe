// The icon of every window that declares none: 32 x 32 opaque RGBA in constant data.
#pragma once

#include "config/app_context.h"

namespace tavelmir::config {

inline constexpr std::uint32_t DEFAULT_WINDOW_ICON_SIDE = 32;

// Refers to the program's constant pixels; nothing is copied or decoded.
RgbaImage default_window_icon();

}  // namespace tavelmir::config
