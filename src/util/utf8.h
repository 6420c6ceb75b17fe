// UTF-8 decoding with replacement, as the Encoding Standard's UTF-8 decode does it.
#pragma once

#include <string>
#include <string_view>

namespace tavelmir::util {

// Returns the text with every invalid sequence replaced by U+FFFD (maximal subparts).
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace tavelmir::util
