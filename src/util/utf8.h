// The one UTF-8 codec of the program. Decoding follows the Encoding Standard's UTF-8
// decoder: no overlongs, no surrogates, nothing above U+10FFFF, and each maximal subpart of
// an ill-formed sequence becomes one U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavelmir::util {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// One step of the decoder: the code point at a position and the bytes it takes.
struct Utf8Step {
  char32_t code_point;  // REPLACEMENT_CHARACTER when !valid
  std::size_t length;   // at least 1; for an ill-formed sequence its maximal subpart
  bool valid;
};

// Decodes the sequence that starts at `bytes[at]`; `at` < bytes.size().
Utf8Step decode_utf8_at(std::string_view bytes, std::size_t at) noexcept;

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes) noexcept;

// Appends the UTF-8 form of `code_point`, a Unicode scalar value (no surrogate, at most
// U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// Appends `bytes` with each maximal invalid subpart replaced by U+FFFD (EF BF BD).
void append_utf8_replacing_invalid(std::string& out, std::string_view bytes);

// `bytes` itself when valid, else its repaired copy.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tavelmir::util
