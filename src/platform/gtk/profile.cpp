#include "platform/gtk/profile.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

#include "util/system_error.h"
#include "util/xdg_folders_linux.h"

namespace tavelmir::platform::gtk {

Result<WebProfile> prepare_web_profile(const config::WindowDeclaration& declaration,
                                       std::string_view identifier) {
  if (declaration.incognito) return WebProfile{};
  std::string folder;
  if (declaration.data_directory) {
    folder = *declaration.data_directory;
  } else {
    if (identifier.empty()) return fail("the application has no identifier to name its profile");
    const auto data = util::xdg_folder(util::XdgFolder::Data);
    if (!data) return fail("neither XDG_DATA_HOME nor HOME names a folder");
    folder = *data + "/" + std::string(identifier);
  }
  // Cookies and sign-in state live here: readable by the user only.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return fail(util::system_error("cannot create the web view profile folder " + folder, errno));
  }
  return WebProfile{std::move(folder)};
}

}  // namespace tavelmir::platform::gtk
