// Text placed inside the shell's own HTML pages.
#pragma once

#include <string>
#include <string_view>

namespace tavelmir::platform {

// `text` with the characters that mean something in HTML (& < > " ') written as
// references, so that it stays text in element content and in quoted attributes.
std::string html_escaped(std::string_view text);

}  // namespace tavelmir::platform
