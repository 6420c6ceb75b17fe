// Linux: GIO's default handler for a URI, which honours the XDG MIME defaults.
#include <gio/gio.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "services/opener_facility.h"

namespace tavelmir::services {
namespace {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

bool is_plain_directory(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);  // a symlink is not followed
}

Status launch_uri(const char* uri) {
  GError* raw_error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &raw_error)) return {};
  std::unique_ptr<GError, GErrorFree> error(raw_error);
  return fail(error ? error->message : "no default handler");
}

}  // namespace

Status open_with_system_handler(std::string_view text) {
  const std::string owned(text);
  if (is_plain_directory(owned)) {
    std::unique_ptr<gchar, GFree> absolute(g_canonicalize_filename(owned.c_str(), nullptr));
    GError* raw_error = nullptr;
    std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(absolute.get(), nullptr, &raw_error));
    std::unique_ptr<GError, GErrorFree> error(raw_error);
    if (!uri) return fail(error ? error->message : "invalid directory path");
    return launch_uri(uri.get());
  }
  return launch_uri(owned.c_str());
}

}  // namespace tavelmir::services
