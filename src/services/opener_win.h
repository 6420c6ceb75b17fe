// How the Windows opener tells a folder from a link.
#pragma once

#include <string_view>

namespace tavelmir::services {

// True when the text is an absolute path (C:\..., C:/... or \\server\share\...) of an
// existing directory that is not a link-like reparse point; such a text opens in Explorer.
// A relative path never does, so a URL text always reaches the handler of its scheme.
bool names_folder(std::string_view text);

}  // namespace tavelmir::services
