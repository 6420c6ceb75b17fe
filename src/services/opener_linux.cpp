// Linux: GIO's default handler for a URI, which honours the XDG MIME defaults.
#include <gio/gio.h>
#include <sys/stat.h>

#include <string>

#include "services/opener_facility.h"
#include "util/handles_linux.h"

namespace tavelmir::services {
namespace {

bool is_plain_directory(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);  // a symlink is not followed
}

Status launch_uri(const char* uri) {
  util::GErrorOwner error;
  if (g_app_info_launch_default_for_uri(uri, nullptr, error.out())) return {};
  return fail(error.message("no default handler"));
}

}  // namespace

Status open_with_system_handler(std::string_view text) {
  const std::string owned(text);
  if (is_plain_directory(owned)) {
    const util::GText absolute(g_canonicalize_filename(owned.c_str(), nullptr));
    util::GErrorOwner error;
    const util::GText uri(g_filename_to_uri(absolute.get(), nullptr, error.out()));
    if (!uri) return fail(error.message("invalid directory path"));
    return launch_uri(uri.get());
  }
  return launch_uri(owned.c_str());
}

}  // namespace tavelmir::services
