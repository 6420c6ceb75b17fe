#include "services/executable_path.h"

#include <array>

namespace tavelmir::services {
namespace {

constexpr std::u16string_view EXTENDED_PREFIX = u"\\\\?\\";
constexpr std::size_t MAX_NAME = 255;
constexpr std::size_t MAX_PATH_LENGTH = 260;  // "shorter than 261"

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool equals_ignoring_case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool is_reserved_device(std::u16string_view name) {
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
  static constexpr std::array<std::u16string_view, 4> plain = {u"AUX", u"NUL", u"PRN", u"CON"};
  for (const auto reserved : plain) {
    if (equals_ignoring_case(name, reserved)) return true;
  }
  if (name.size() == 4 && name[3] >= u'1' && name[3] <= u'9') {
    const auto stem = name.substr(0, 3);
    return equals_ignoring_case(stem, u"COM") || equals_ignoring_case(stem, u"LPT");
  }
  return false;
}

bool is_ordinary_name(std::u16string_view name) {
  if (name.empty() || name.size() > MAX_NAME) return false;
  for (const char16_t c : name) {
    if (c < 32) return false;
    switch (c) {
      case u'"':
      case u'*':
      case u'/':
      case u':':
      case u'<':
      case u'>':
      case u'?':
      case u'\\':
      case u'|':
        return false;
      default:
        break;
    }
  }
  if (name.back() == u' ' || name.back() == u'.') return false;
  return !is_reserved_device(name);
}

bool is_drive_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

std::u16string strip_extended_length_prefix(std::u16string_view path) {
  if (!path.starts_with(EXTENDED_PREFIX)) return std::u16string(path);
  const std::u16string_view rest = path.substr(EXTENDED_PREFIX.size());
  if (rest.size() < 3 || !is_drive_letter(rest[0]) || rest[1] != u':' || rest[2] != u'\\' ||
      rest.size() > MAX_PATH_LENGTH) {
    return std::u16string(path);
  }
  std::u16string_view components = rest.substr(3);
  while (!components.empty()) {
    const std::size_t slash = components.find(u'\\');
    const std::u16string_view name = components.substr(0, slash);
    if (!is_ordinary_name(name)) return std::u16string(path);
    if (slash == std::u16string_view::npos) break;
    components.remove_prefix(slash + 1);
    if (components.empty()) return std::u16string(path);  // a trailing separator
  }
  return std::u16string(rest);
}

}  // namespace tavelmir::services
