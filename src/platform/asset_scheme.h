// The scheme of the window shell's own asset protocol. Linux registers it and answers
// tavelmir-asset://localhost/... from the (empty) asset table; Windows registers nothing
// for it. On both, a URL of this scheme is one of the shell's own pages.
#pragma once

#include <string_view>

namespace tavelmir::platform {
inline constexpr std::string_view INTERNAL_ASSET_SCHEME = "tavelmir-asset";
}  // namespace tavelmir::platform
