#include "platform/win32/profile_folder.h"

#include <windows.h>
// The shell headers after windows.h.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>

#include "platform/win32/utf16.h"

namespace tavelmir::platform::win32 {
namespace {

std::optional<std::wstring> local_app_data() {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
  std::optional<std::wstring> folder;
  if (SUCCEEDED(result) && path != nullptr) folder = std::wstring(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

Result<std::optional<std::wstring>> prepare_profile_folder(
    const config::WindowDeclaration& declaration, std::string_view identifier) {
  std::optional<std::wstring> folder;
  if (declaration.data_directory) {
    folder = to_utf16(*declaration.data_directory);
  } else if (auto base = local_app_data()) {
    folder = *base + L"\\" + to_utf16(identifier);
  }
  if (!folder) return std::optional<std::wstring>{};

  std::error_code error;
  const std::filesystem::path path(*folder);
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path, error)) {
    return fail("cannot create the web view profile folder " + to_utf8(*folder) + ": " +
                (error ? error.message() : std::string("not a folder")));
  }
  return folder;
}

}  // namespace tavelmir::platform::win32
