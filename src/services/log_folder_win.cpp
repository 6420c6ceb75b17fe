#include "config/window_declaration.h"
#include "platform/web_profile_folder.h"
#include "services/log_folder.h"

namespace tavelmir::services {

std::optional<std::filesystem::path> log_folder(std::string_view identifier) {
  if (identifier.empty()) return std::nullopt;
  // The web view's own folder when no window declares another: WebView2 keeps its data in
  // an EBWebView folder there, and the log sits beside it.
  auto folder = platform::web_profile_folder(config::WindowDeclaration{}, identifier);
  if (!folder) return std::nullopt;
  return *folder;
}

}  // namespace tavelmir::services
