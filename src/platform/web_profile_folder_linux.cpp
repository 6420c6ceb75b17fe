#include <string>

#include "platform/web_profile_folder.h"
#include "util/xdg_folders_linux.h"

namespace tavelmir::platform {

Result<std::optional<std::filesystem::path>> web_profile_folder(
    const config::WindowDeclaration& declaration, std::string_view identifier) {
  using Folder = std::optional<std::filesystem::path>;
  if (declaration.incognito) return Folder{};
  if (declaration.data_directory) return Folder{*declaration.data_directory};
  if (identifier.empty()) return fail("the application has no identifier to name its profile");
  const auto data = util::xdg_folder(util::XdgFolder::Data);
  if (!data) return fail("neither XDG_DATA_HOME nor HOME names a folder");
  return Folder{*data + "/" + std::string(identifier)};
}

}  // namespace tavelmir::platform
