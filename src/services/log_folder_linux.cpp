#include <string>

#include "services/log_folder.h"
#include "util/xdg_folders_linux.h"

namespace tavelmir::services {

std::optional<std::filesystem::path> log_folder(std::string_view identifier) {
  if (identifier.empty()) return std::nullopt;
  const auto state = util::xdg_folder(util::XdgFolder::State);
  if (!state) return std::nullopt;
  return std::filesystem::path(*state) / std::string(identifier);
}

}  // namespace tavelmir::services
