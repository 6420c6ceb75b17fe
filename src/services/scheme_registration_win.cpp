#include <windows.h>

#include <string>
#include <vector>

#include "services/scheme_registration.h"
#include "util/handles_win.h"
#include "util/system_error.h"
#include "util/text_win.h"

namespace tavelmir::services {
namespace {

constexpr REGSAM READ_WRITE = KEY_READ | KEY_WRITE;  // 0x2001F

std::wstring classes_key(std::string_view scheme) {
  return L"Software\\Classes\\" + util::to_utf16(scheme);
}

// Creates or opens the key and sets one string value (the text as UTF-16, its NUL counted).
Status set_string(const std::wstring& path, const wchar_t* name, std::string_view text) {
  util::UniqueKey key;
  LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      READ_WRITE, nullptr, key.put(), nullptr);
  if (status != ERROR_SUCCESS) return fail(util::system_error("RegCreateKeyExW", status));
  const std::wstring wide = util::to_utf16(text);
  status = RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS) return fail(util::system_error("RegSetValueExW", status));
  return {};
}

Status delete_tree(HKEY root, const std::wstring& path) {
  util::UniqueKey key;
  LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put());
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS) return fail(util::system_error("RegOpenKeyExW", status));
  status = RegDeleteTreeW(root, path.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return fail(util::system_error("RegDeleteTreeW", status));
  }
  return {};
}

}  // namespace

std::string scheme_command_line(std::string_view executable) {
  // Appended piece by piece: g++ 12 at -O3 misreads `"\"" + std::string(...)` as an
  // overlapping copy (-Wrestrict).
  std::string line;
  line.reserve(executable.size() + 7);
  line += '"';
  line += executable;
  line += "\" \"%1\"";
  return line;
}

Status register_scheme(std::string_view scheme, std::string_view identifier,
                       std::string_view executable) {
  const std::wstring key = classes_key(scheme);
  if (auto s = set_string(key, nullptr, "URL:" + std::string(identifier) + " protocol"); !s) {
    return s;
  }
  if (auto s = set_string(key, L"URL Protocol", ""); !s) return s;
  if (auto s = set_string(key + L"\\DefaultIcon", nullptr, std::string(executable) + ",0"); !s) {
    return s;
  }
  return set_string(key + L"\\shell\\open\\command", nullptr, scheme_command_line(executable));
}

Status unregister_scheme(std::string_view scheme) {
  const std::wstring key = classes_key(scheme);
  if (auto s = delete_tree(HKEY_LOCAL_MACHINE, key); !s) return s;
  return delete_tree(HKEY_CURRENT_USER, key);
}

Result<bool> is_scheme_registered(std::string_view scheme, std::string_view executable) {
  const std::wstring path = util::to_utf16(scheme) + L"\\shell\\open\\command";
  DWORD size = 0;
  LSTATUS status = RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                                nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) {
    return fail(util::system_error("RegGetValueW", status));
  }
  std::vector<wchar_t> value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  status = RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                        value.data(), &size);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) {
    return fail(util::system_error("RegGetValueW", status));
  }
  return util::to_utf8(value.data()) == scheme_command_line(executable);
}

}  // namespace tavelmir::services
