// Windows: Explorer for an existing folder, otherwise the shell's default action.
#include <windows.h>
// The shell's headers after windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <string_view>

#include "services/opener_facility.h"
#include "services/opener_win.h"
#include "util/handles_win.h"
#include "util/system_error.h"
#include "util/text_win.h"

namespace tavelmir::services {
namespace {

bool is_drive_letter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "C:/..." (a drive and its root), or "\\server\share\..." (UNC). "C:folder"
// is relative to the drive's current folder and "\folder" to the current drive.
bool is_absolute_path(std::wstring_view path) {
  if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == L':' && is_separator(path[2])) {
    return true;
  }
  return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

bool is_plain_directory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool select_in_explorer(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::wstring absolute(needed, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), needed, absolute.data(), nullptr);
  if (written == 0 || written >= needed) return false;
  absolute.resize(written);
  (void)CoInitialize(nullptr);
  const util::UniqueItemIdList item(ILCreateFromPathW(absolute.c_str()));
  if (!item) return false;
  return SUCCEEDED(SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0));
}

Status explore_folder(const std::wstring& path) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_CLASSNAME;
  info.lpVerb = L"explore";
  info.lpClass = L"folder";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info))
    return fail(util::system_error("ShellExecuteExW failed", GetLastError()));
  return {};
}

// "scheme:" with a scheme of two or more characters (one letter is a drive).
bool is_url(std::string_view text) {
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !is_alpha(text[0])) return false;
  std::size_t i = 1;
  while (i < text.size() && (is_alpha(text[i]) || (text[i] >= '0' && text[i] <= '9') ||
                             text[i] == '+' || text[i] == '-' || text[i] == '.')) {
    ++i;
  }
  return i >= 2 && i < text.size() && text[i] == ':';
}

// Characters a URI never holds raw (RFC 3986): controls, space, non-ASCII and
// " < > \ ^ ` { | }.
bool needs_escape(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

// Windows puts the text into the handler's registered command line in place of "%1",
// usually inside quotes. A URL whose path keeps a quote or a space (mailto: and tel:
// paths do) would end that argument and add arguments of the page's choosing, so those
// characters go percent-encoded, as browsers hand URLs to external handlers; the URL
// means the same. Existing escapes and every other character are kept.
std::string escaped_for_handler(std::string_view url) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (needs_escape(byte)) {
      text += '%';
      text += HEX[byte >> 4];
      text += HEX[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

bool names_folder(std::string_view text) {
  const std::wstring wide = util::to_utf16(text);
  return is_absolute_path(wide) && is_plain_directory(wide);
}

Status open_with_system_handler(std::string_view text) {
  std::wstring wide = util::to_utf16(text);
  // Only an absolute path is looked up as a folder: a relative one would be looked up in
  // the working directory, whatever that holds, and URL texts are never absolute paths.
  if (names_folder(text)) {
    if (select_in_explorer(wide)) return {};
    return explore_folder(wide);
  }
  if (is_url(text)) wide = util::to_utf16(escaped_for_handler(text));
  SHELLEXECUTEINFOW info{};
  static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "the 64-bit structure size");
  info.cbSize = sizeof(info);
  info.fMask = 0;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;  // the handler's default action
  info.lpFile = wide.c_str();
  info.lpParameters = nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info))
    return fail(util::system_error("ShellExecuteExW failed", GetLastError()));
  return {};
}

}  // namespace tavelmir::services
