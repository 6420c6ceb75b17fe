#include "url/utf8.h"

#include <cstddef>

namespace tavelmir::url::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `i`, or 0 with `*invalid_length` set to the
// number of bytes that form its maximal invalid subpart (at least 1).
std::size_t sequence_length(std::string_view bytes, std::size_t i,
                            std::size_t* invalid_length) noexcept {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
  } else {
    *invalid_length = 1;
    return 0;
  }
  std::size_t seen = 1;
  for (; seen <= needed; ++seen) {
    if (i + seen >= bytes.size()) break;
    const auto next = static_cast<unsigned char>(bytes[i + seen]);
    if (next < lower || next > upper) break;
    lower = 0x80;
    upper = 0xBF;
  }
  if (seen > needed) return needed + 1;
  *invalid_length = seen;
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t invalid = 0;
    const std::size_t length = sequence_length(bytes, i, &invalid);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void append_utf8_replacing_invalid(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t invalid = 0;
    const std::size_t length = sequence_length(bytes, i, &invalid);
    if (length == 0) {
      out.append(kReplacement);
      i += invalid;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  if (is_valid_utf8(bytes)) {
    out.assign(bytes);
  } else {
    out.reserve(bytes.size() + 8);
    append_utf8_replacing_invalid(out, bytes);
  }
  return out;
}

}  // namespace tavelmir::url::detail
