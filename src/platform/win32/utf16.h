// UTF-8 <-> UTF-16 for the Windows API, which speaks UTF-16 (the W functions).
#pragma once

#include <string>
#include <string_view>

namespace tavelmir::platform::win32 {

// Every ill-formed UTF-8 sequence becomes U+FFFD, one per maximal subpart, as the
// Encoding Standard's UTF-8 decoder does.
std::wstring to_utf16(std::string_view utf8);

// Every unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view utf16);

}  // namespace tavelmir::platform::win32
