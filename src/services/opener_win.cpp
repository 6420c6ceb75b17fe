// Windows: Explorer for an existing folder, otherwise the shell's default action.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include <string>

#include "services/opener_facility.h"
#include "util/wide_text_win.h"

namespace tavelmir::services {
namespace {

bool is_plain_directory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

Status last_error(std::string_view what) {
  return fail(std::string(what) + " failed: " + util::last_error_text(GetLastError()));
}

bool select_in_explorer(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::wstring absolute(needed, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), needed, absolute.data(), nullptr);
  if (written == 0 || written >= needed) return false;
  absolute.resize(written);
  (void)CoInitialize(nullptr);
  PIDLIST_ABSOLUTE item = ILCreateFromPathW(absolute.c_str());
  if (item == nullptr) return false;
  const HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
  ILFree(item);
  return SUCCEEDED(result);
}

Status explore_folder(const std::wstring& path) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_CLASSNAME;
  info.lpVerb = L"explore";
  info.lpClass = L"folder";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return last_error("ShellExecuteExW");
  return {};
}

}  // namespace

Status open_with_system_handler(std::string_view text) {
  const std::wstring wide = util::to_wide(text);
  if (is_plain_directory(wide)) {
    if (select_in_explorer(wide)) return {};
    return explore_folder(wide);
  }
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
  if (!ShellExecuteExW(&info)) return last_error("ShellExecuteExW");
  return {};
}

}  // namespace tavelmir::services
