#include "platform/gtk/profile.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

Result<WebProfile> prepare_web_profile(const config::WindowDeclaration& declaration,
                                       std::string_view identifier) {
  if (declaration.incognito) return WebProfile{};
  std::string folder;
  if (declaration.data_directory) {
    folder = *declaration.data_directory;
  } else {
    if (identifier.empty()) return fail("the application has no identifier to name its profile");
    const util::GText path(
        g_build_filename(g_get_user_data_dir(), std::string(identifier).c_str(), nullptr));
    folder = path.get();
  }
  // Cookies and sign-in state live here: readable by the user only.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    const int error = errno;
    return fail("cannot create the web view profile folder " + folder + ": " +
                std::strerror(error));
  }
  return WebProfile{std::move(folder)};
}

}  // namespace tavelmir::platform::gtk
