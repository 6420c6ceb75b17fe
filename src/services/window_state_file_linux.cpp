#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "services/window_state_file.h"
#include "util/handles_linux.h"
#include "util/system_error.h"
#include "util/xdg_folders_linux.h"

namespace tavelmir::services {
namespace {

std::unexpected<Error> system_failure(std::string_view what, const std::filesystem::path& path,
                                      int error) {
  return fail(util::system_error(std::string(what) + " " + path.string(), error));
}

// Each missing folder of the chain is made private to the user, as the XDG base directory
// rules ask.
Status make_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return system_failure("cannot create the folder", partial, errno);
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return system_failure("cannot use", folder, errno);
  if (!S_ISDIR(info.st_mode)) return system_failure("cannot use", folder, ENOTDIR);
  return {};
}

Status write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_failure("cannot write", path, errno);
    }
    if (written == 0) return system_failure("cannot write", path, EIO);  // no progress
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Writes and flushes the temporary file; the caller removes it when this fails.
Status write_temporary(int folder_fd, const std::string& name, std::string_view bytes,
                       const std::filesystem::path& path, FileAccess access) {
  const bool owner_only = access == FileAccess::OwnerOnly;
  util::FileDescriptor file(::openat(folder_fd, name.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                                     owner_only ? 0600 : 0666));
  if (!file) return system_failure("cannot create", path, errno);
  // A temporary file a crashed save left behind keeps its own mode when it is reused.
  if (owner_only && ::fchmod(file.get(), 0600) != 0) {
    return system_failure("cannot restrict", path, errno);
  }
  if (auto written = write_all(file.get(), bytes, path); !written) return written;
  if (::fsync(file.get()) != 0) return system_failure("cannot flush", path, errno);
  return {};
}

}  // namespace

Result<std::filesystem::path> roaming_app_folder(std::string_view identifier) {
  if (identifier.empty()) return fail("the application has no identifier to name its folder");
  const auto base = util::xdg_folder(util::XdgFolder::Config);
  if (!base) return fail("neither XDG_CONFIG_HOME nor HOME names a folder");
  return std::filesystem::path(*base) / std::string(identifier);
}

Status replace_file(const std::filesystem::path& folder, std::string_view name,
                    std::string_view bytes, FileAccess access) {
  if (auto made = make_folders(folder); !made) return made;
  util::FileDescriptor folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd) return system_failure("cannot open", folder, errno);

  // One name per process: only this process's saves, which never overlap, use it, and a
  // file left behind by a process that died while writing is overwritten by the next.
  const std::string target(name);
  const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
  if (auto written = write_temporary(folder_fd.get(), temporary, bytes, folder / temporary, access);
      !written) {
    ::unlinkat(folder_fd.get(), temporary.c_str(), 0);
    return written;
  }
  if (::renameat(folder_fd.get(), temporary.c_str(), folder_fd.get(), target.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder_fd.get(), temporary.c_str(), 0);
    return system_failure("cannot replace", folder / target, error);
  }
  // The rename itself reaches the disk only with the folder.
  if (::fsync(folder_fd.get()) != 0) return system_failure("cannot flush", folder, errno);
  return {};
}

}  // namespace tavelmir::services
