#include "platform/win32/profile.h"

#include <windows.h>
// The shell headers after windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>

#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {
namespace {

std::optional<std::wstring> local_app_data() {
  util::CoTaskMemory<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, path.put())) || !path) {
    return std::nullopt;
  }
  return std::wstring(path.get());
}

}  // namespace

Result<std::optional<std::wstring>> prepare_web_profile(
    const config::WindowDeclaration& declaration, std::string_view identifier) {
  std::optional<std::wstring> folder;
  if (declaration.data_directory) {
    folder = util::to_utf16(*declaration.data_directory);
  } else if (auto base = local_app_data()) {
    folder = *base + L"\\" + util::to_utf16(identifier);
  }
  if (!folder) return std::optional<std::wstring>{};

  std::error_code error;
  const std::filesystem::path path(*folder);
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path, error)) {
    return fail("cannot create the web view profile folder " + util::to_utf8(*folder) + ": " +
                (error ? error.message() : std::string("not a folder")));
  }
  return folder;
}

}  // namespace tavelmir::platform::win32
