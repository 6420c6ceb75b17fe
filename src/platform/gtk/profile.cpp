#include "platform/gtk/profile.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

#include "platform/web_profile_folder.h"
#include "util/system_error.h"

namespace tavelmir::platform::gtk {

Result<WebProfile> prepare_web_profile(const config::WindowDeclaration& declaration,
                                       std::string_view identifier) {
  auto chosen = web_profile_folder(declaration, identifier);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  if (!*chosen) return WebProfile{};
  std::string folder = (*chosen)->string();
  // Cookies and sign-in state live here: readable by the user only.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return fail(util::system_error("cannot create the web view profile folder " + folder, errno));
  }
  return WebProfile{std::move(folder)};
}

}  // namespace tavelmir::platform::gtk
