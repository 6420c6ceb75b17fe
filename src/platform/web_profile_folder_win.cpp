#include <windows.h>

#include "platform/web_profile_folder.h"
// The shell headers after windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::platform {
namespace {

std::optional<std::filesystem::path> local_app_data() {
  util::CoTaskMemory<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, path.put())) || !path) {
    return std::nullopt;
  }
  return std::filesystem::path(std::wstring(path.get()));
}

}  // namespace

Result<std::optional<std::filesystem::path>> web_profile_folder(
    const config::WindowDeclaration& declaration, std::string_view identifier) {
  using Folder = std::optional<std::filesystem::path>;
  if (declaration.data_directory) {
    return Folder{std::filesystem::path(util::to_utf16(*declaration.data_directory))};
  }
  if (auto base = local_app_data()) return Folder{*base / util::to_utf16(identifier)};
  return Folder{};
}

}  // namespace tavelmir::platform
