#include "services/instance_folder_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/xdg_folders_linux.h"

namespace tavelmir::services {
namespace {

// Makes the folder, private, unless it is there already.
bool make_folder(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

bool is_private_folder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 0077) == 0;
}

std::optional<std::string> instance_folder(std::string_view identifier, const char* xdg_runtime_dir,
                                           const char* xdg_cache_home, const char* home) {
  const auto runtime = util::xdg_folder(util::XdgFolder::Runtime, xdg_runtime_dir, home);
  if (runtime && is_private_folder(*runtime)) return runtime;
  // The cache folder lies in the user's home, where no other user can make a folder: the
  // shared temporary folder would let anyone take the name first.
  const auto cache = util::xdg_folder(util::XdgFolder::Cache, xdg_cache_home, home);
  if (!cache) return std::nullopt;
  const std::string folder = *cache + "/" + std::string(identifier);
  if (!make_folder(*cache) || !make_folder(folder) || !is_private_folder(folder)) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace tavelmir::services
