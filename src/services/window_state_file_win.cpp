#include <windows.h>

#include "services/window_state_file.h"
// The shell headers after windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <system_error>

#include "util/handles_win.h"

namespace tavelmir::services {
namespace {

std::unexpected<Error> system_failure(std::string_view what, const std::filesystem::path& path,
                                      DWORD error) {
  const std::u8string utf8 = path.u8string();
  return fail(std::string(what) + " " + std::string(utf8.begin(), utf8.end()) + ": " +
              std::system_category().message(static_cast<int>(error)));
}

// Writes and flushes the temporary file; the caller removes it when this fails.
Status write_temporary(const std::filesystem::path& path, std::string_view bytes) {
  util::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return system_failure("cannot create", path, GetLastError());
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
      return system_failure("cannot write", path, GetLastError());
    }
    if (written == 0) return system_failure("cannot write", path, ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file.get())) return system_failure("cannot flush", path, GetLastError());
  return {};
}

}  // namespace

Result<std::filesystem::path> roaming_app_folder(std::string_view identifier) {
  if (identifier.empty()) return fail("the application has no identifier to name its folder");
  util::CoTaskMemory<wchar_t> roaming;
  const HRESULT found =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, roaming.put());
  if (FAILED(found) || !roaming) return fail("the roaming application-data folder is unknown");
  return std::filesystem::path(roaming.get()) /
         std::filesystem::path(std::u8string(identifier.begin(), identifier.end()));
}

// `FileAccess` changes nothing here: the file takes the access list of its per-user folder.
Status replace_file(const std::filesystem::path& folder, std::string_view name,
                    std::string_view bytes, FileAccess /*access*/) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error && !std::filesystem::is_directory(folder, error) && !error) {
    return system_failure("cannot use the folder", folder, ERROR_DIRECTORY);
  }
  if (error) {
    const std::u8string utf8 = folder.u8string();
    return fail("cannot create the folder " + std::string(utf8.begin(), utf8.end()) + ": " +
                error.message());
  }
  const std::filesystem::path target =
      folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
  // One name per process: only this process's saves, which never overlap, use it, and a
  // file left behind by a process that died while writing is overwritten by the next.
  std::filesystem::path temporary = target;
  temporary += L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  if (auto written = write_temporary(temporary, bytes); !written) {
    DeleteFileW(temporary.c_str());
    return written;
  }
  // Replaces the old file in one step and returns only once the move is on the disk.
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD failure = GetLastError();
    DeleteFileW(temporary.c_str());
    return system_failure("cannot replace", target, failure);
  }
  return {};
}

}  // namespace tavelmir::services
