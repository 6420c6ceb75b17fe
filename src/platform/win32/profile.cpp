#include "platform/win32/profile.h"

#include <filesystem>
#include <system_error>

#include "platform/web_profile_folder.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {

Result<std::optional<std::wstring>> prepare_web_profile(
    const config::WindowDeclaration& declaration, std::string_view identifier) {
  auto chosen = web_profile_folder(declaration, identifier);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  if (!*chosen) return std::optional<std::wstring>{};
  const std::filesystem::path& path = **chosen;

  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path, error)) {
    return fail("cannot create the web view profile folder " + util::to_utf8(path.wstring()) +
                ": " + (error ? error.message() : std::string("not a folder")));
  }
  return std::optional<std::wstring>{path.wstring()};
}

}  // namespace tavelmir::platform::win32
