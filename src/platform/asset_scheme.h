// The scheme of the window shell's own asset protocol. Linux serves it as
// tavelmir-asset://localhost/...; the Windows web view reaches custom protocols at
// http://tavelmir-asset.localhost/..., so there the scheme of such URLs is "http".
#pragma once

#include <string_view>

namespace tavelmir::platform {
inline constexpr std::string_view INTERNAL_ASSET_SCHEME = "tavelmir-asset";
}  // namespace tavelmir::platform
