#include <windows.h>

#include "services/log_folder.h"
// The shell headers after windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include "util/handles_win.h"
#include "util/text_win.h"

namespace tavelmir::services {

std::optional<std::filesystem::path> log_folder(std::string_view identifier) {
  if (identifier.empty()) return std::nullopt;
  util::CoTaskMemory<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, path.put())) || !path) {
    return std::nullopt;
  }
  return std::filesystem::path(std::wstring(path.get())) / util::to_utf16(identifier);
}

}  // namespace tavelmir::services
