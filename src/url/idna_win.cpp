#include <windows.h>

#include <string>

#include "url/idna.h"

namespace tavelmir::url::detail {

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  if (domain.empty() || domain.size() > 0x3FFFFFFF) return std::nullopt;
  const int utf8_length = static_cast<int>(domain.size());
  const int wide_length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, domain.data(), utf8_length, nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, domain.data(), utf8_length, wide.data(),
                      wide_length);

  // No IDN_USE_STD3_ASCII_RULES (the URL Standard checks forbidden code points itself) and
  // no IDN_ALLOW_UNASSIGNED (UTS #46 refuses unassigned code points).
  const int ascii_length = IdnToAscii(0, wide.data(), wide_length, nullptr, 0);
  if (ascii_length <= 0) return std::nullopt;
  std::wstring ascii(static_cast<std::size_t>(ascii_length), L'\0');
  if (IdnToAscii(0, wide.data(), wide_length, ascii.data(), ascii_length) != ascii_length) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(ascii.size());
  for (wchar_t c : ascii) {
    if (c >= 0x80) return std::nullopt;
    const char byte = static_cast<char>(c);
    out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte);
  }
  return out;
}

}  // namespace tavelmir::url::detail
