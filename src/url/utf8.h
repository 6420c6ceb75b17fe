// UTF-8 as the Encoding Standard decodes it: every invalid sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace tavelmir::url::detail {

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlongs, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

// Appends `bytes` to `out` with each maximal invalid subpart replaced by U+FFFD
// (EF BF BD), the replacement the Encoding Standard's UTF-8 decoder makes.
void append_utf8_replacing_invalid(std::string& out, std::string_view bytes);

// `bytes` itself when valid, else its repaired copy.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tavelmir::url::detail
