#include "util/utf8.h"

namespace tavelmir::util {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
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
      out += REPLACEMENT;
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; a sequence cut short is one replacement
    // and the offending byte is read again as the start of the next sequence.
    std::size_t seen = 0;
    while (seen < needed && i + 1 + seen < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + 1 + seen]);
      if (next < lower || next > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
    }
    if (seen == needed) {
      out.append(bytes.substr(i, needed + 1));
    } else {
      out += REPLACEMENT;
    }
    i += 1 + seen;
  }
  return out;
}

}  // namespace tavelmir::util
