// Linux: GIO's default handler for a URI, which honours the XDG MIME defaults.
#include "services/opener_linux.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <string>

#include "services/opener_facility.h"
#include "util/child_launch_linux.h"
#include "util/handles_linux.h"

namespace tavelmir::services {
namespace {

bool is_plain_directory(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);  // a symlink is not followed
}

Status launch_uri(const char* uri) {
  util::GErrorOwner error;
  const auto context = util::child_launch_context();
  if (g_app_info_launch_default_for_uri(uri, context.get(), error.out())) return {};
  return fail(error.message("no default handler"));
}

}  // namespace

Result<std::string> default_handler_uri(std::string_view text) {
  std::string owned(text);
  // A relative path would be looked up in the working directory, where a folder may be
  // named like a link ("mailto:x"); URL texts are never absolute paths.
  if (!g_path_is_absolute(owned.c_str()) || !is_plain_directory(owned)) return owned;
  const util::GText absolute(g_canonicalize_filename(owned.c_str(), nullptr));
  util::GErrorOwner error;
  const util::GText uri(g_filename_to_uri(absolute.get(), nullptr, error.out()));
  if (!uri) return fail(error.message("invalid directory path"));
  return std::string(uri.get());
}

Status open_with_system_handler(std::string_view text) {
  const auto uri = default_handler_uri(text);
  if (!uri) return std::unexpected(uri.error());
  return launch_uri(uri->c_str());
}

}  // namespace tavelmir::services
