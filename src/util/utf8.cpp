#include "util/utf8.h"

namespace tavelmir::util {

Utf8Step decode_utf8_at(std::string_view bytes, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1, true};
  // The number of continuation bytes and the range the first of them must lie in, which
  // rules out overlong forms, surrogates and values above U+10FFFF.
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {REPLACEMENT_CHARACTER, 1, false};
  }
  std::size_t seen = 1;
  for (; seen <= needed; ++seen) {
    // A sequence cut short is one error; the byte that broke it starts afresh.
    if (at + seen >= bytes.size()) return {REPLACEMENT_CHARACTER, seen, false};
    const auto next = static_cast<unsigned char>(bytes[at + seen]);
    if (next < lower || next > upper) return {REPLACEMENT_CHARACTER, seen, false};
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return {code_point, seen, true};
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = decode_utf8_at(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

void append_utf8_replacing_invalid(std::string& out, std::string_view bytes) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Step step = decode_utf8_at(bytes, i);
    out.append(step.valid ? bytes.substr(i, step.length) : replacement);
    i += step.length;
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

}  // namespace tavelmir::util
