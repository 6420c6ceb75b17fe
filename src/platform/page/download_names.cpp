#include "platform/page/download_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "url/url.h"
#include "util/utf8.h"

namespace tavelmir::platform {
namespace {

bool is_bidirectional_control(char32_t c) {
  return c == 0x061C || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool is_line_break(char32_t c) { return c == 0x2028 || c == 0x2029; }

// Characters that show as nothing, so that "pay\u200Bpal.pdf" reads as "paypal.pdf". The
// joiners U+200C and U+200D stay: Persian words and emoji need them.
bool is_invisible(char32_t c) {
  switch (c) {
    case 0x00AD:  // soft hyphen
    case 0x034F:  // combining grapheme joiner
    case 0x115F:  // Hangul fillers
    case 0x1160:
    case 0x3164:
    case 0xFFA0:
    case 0x17B4:  // Khmer inherent vowels
    case 0x17B5:
    case 0x180E:  // Mongolian vowel separator
    case 0x200B:  // zero width space
    case 0xFEFF:  // zero width no-break space (byte order mark)
      return true;
    default:
      break;
  }
  return (c >= 0x2060 && c <= 0x2064) ||    // word joiner, invisible operators
         (c >= 0x206A && c <= 0x206F) ||    // deprecated format characters
         (c >= 0xFFF9 && c <= 0xFFFB) ||    // interlinear annotation
         (c >= 0x1D173 && c <= 0x1D17A) ||  // musical formatting
         (c >= 0xE0000 && c <= 0xE007F);    // tags
}

// Characters that would make a path, break a line in a listing, reorder what the user
// reads ("cod.exe" shown as "exe.doc"), or that Windows refuses in a name.
bool is_unsafe(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case U'/':
    case U'\\':
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'|':
    case U'?':
    case U'*':
    case util::REPLACEMENT_CHARACTER:
      return true;
    default:
      break;
  }
  return is_bidirectional_control(c) || is_line_break(c) || is_invisible(c);
}

std::string replace_unsafe(std::string_view bytes) {
  const std::string valid = util::to_valid_utf8(bytes);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t at = 0; at < valid.size();) {
    const util::Utf8Step step = util::decode_utf8_at(valid, at);
    if (is_unsafe(step.code_point)) {
      out.push_back('_');
    } else {
      out.append(valid, at, step.length);
    }
    at += step.length;
  }
  return out;
}

bool is_trimmed_at_start(char c) { return c == '.' || c == ' '; }
bool is_trimmed_at_end(char c) { return c == '.' || c == ' '; }

std::string trimmed(std::string name) {
  std::size_t begin = 0;
  while (begin < name.size() && is_trimmed_at_start(name[begin])) ++begin;
  std::size_t end = name.size();
  while (end > begin && is_trimmed_at_end(name[end - 1])) --end;
  return name.substr(begin, end - begin);
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_port_number(std::string_view digit) {
  // 1-9, and the superscripts 1, 2 and 3 that Windows takes for them.
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\u00b9" ||
         digit == "\u00b2" || digit == "\u00b3";
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Programs, scripts, installers and launchers on Linux and Windows, sorted.
constexpr std::array<std::string_view, 48> DANGEROUS_EXTENSIONS{
    "ade", "adp",  "apk",     "app",        "appimage", "application", "appref-ms", "bash",
    "bat", "cmd",  "com",     "command",    "cpl",      "csh",         "deb",       "desktop",
    "dll", "exe",  "flatpak", "flatpakref", "hta",      "jar",         "js",        "jse",
    "ksh", "lnk",  "msc",     "msi",        "msix",     "msp",         "pif",       "pl",
    "ps1", "psm1", "py",      "pyw",        "rb",       "reg",         "rpm",       "run",
    "scr", "sh",   "snap",    "vbe",        "vbs",      "wsf",         "wsh",       "zsh"};
static_assert(std::ranges::is_sorted(DANGEROUS_EXTENSIONS));

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9 and LPT1-9 name a device on Windows whatever
// follows the first dot.
bool is_reserved_on_windows(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = ascii_upper(c);
  static constexpr std::array<std::string_view, 6> DEVICES{"CON", "PRN",    "AUX",
                                                           "NUL", "CONIN$", "CONOUT$"};
  for (const auto device : DEVICES) {
    if (stem == device) return true;
  }
  return (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         is_port_number(std::string_view(stem).substr(3));
}

// The extension kept when a name is cut: ".csv", not a dot deep inside a long stem.
inline constexpr std::size_t MAX_KEPT_EXTENSION_BYTES = 16;

// The longest start of `text` of at most `limit` bytes that ends at a character boundary
// (`text` is valid UTF-8).
std::string_view cut_at_boundary(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + util::decode_utf8_at(text, end).length;
    if (next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

std::string shortened(const std::string& name) {
  if (name.size() <= MAX_DOWNLOAD_NAME_BYTES) return name;
  std::string_view extension;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= MAX_KEPT_EXTENSION_BYTES) {
    extension = std::string_view(name).substr(dot);
  }
  const std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
  std::string out(cut_at_boundary(stem, MAX_DOWNLOAD_NAME_BYTES - extension.size()));
  while (!out.empty() && is_trimmed_at_end(out.back())) out.pop_back();
  out.append(extension);
  return out;
}

std::string made_safe(std::string_view suggested) {
  std::string name = trimmed(replace_unsafe(suggested));
  name = trimmed(shortened(name));
  if (!name.empty() && is_reserved_on_windows(name)) {
    // Built by appending: g++ 12 at -O3 reports a false -Wrestrict for insert(0, ...).
    std::string prefixed = "_";
    prefixed += name;
    // Cut again: the prefix may take the name past the limit. "_" starts no device name.
    name = trimmed(shortened(prefixed));
  }
  return name;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The last segment of an http(s) URL's path; blob: and data: URLs name nothing.
std::string name_from_url(std::string_view href) {
  const auto parsed = url::parse(href);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return {};
  const std::string_view path = parsed->pathname();
  return percent_decoded(path.substr(path.rfind('/') + 1));
}

}  // namespace

std::string safe_download_name(std::string_view suggested, std::string_view url) {
  if (std::string name = made_safe(suggested); !name.empty()) return name;
  if (std::string name = made_safe(name_from_url(url)); !name.empty()) return name;
  return std::string(FALLBACK_DOWNLOAD_NAME);
}

bool is_dangerous_download_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = ascii_lower(c);
  return std::ranges::binary_search(DANGEROUS_EXTENSIONS, std::string_view(extension));
}

std::string numbered_download_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const std::size_t dot = name.rfind('.');
  const std::size_t split = (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
  std::string out(name.substr(0, split));
  out += " (" + std::to_string(n) + ")";
  out += name.substr(split);
  return out;
}

std::string temporary_download_name(std::string_view name, std::string_view token) {
  std::string out = ".";
  out += name;
  out += '.';
  out += token;
  out += ".part";
  return out;
}

}  // namespace tavelmir::platform
