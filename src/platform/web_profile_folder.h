// Where a window's web view keeps its profile: cookies, storage, cache and the user's
// answers to the pages' permission requests. One implementation per system.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "config/window_declaration.h"
#include "util/result.h"

namespace tavelmir::platform {

// The declared data directory, else the user's per-user data folder followed by the
// application identifier: $XDG_DATA_HOME (by default ~/.local/share) on Linux, the local
// application-data folder on Windows. None where nothing is kept on disk: a private-browsing
// declaration on Linux, and on Windows a user without a local application-data folder (the
// web view then picks its own). Fails on Linux when neither XDG_DATA_HOME nor HOME names a
// folder or the application has no identifier. Nothing is created here.
Result<std::optional<std::filesystem::path>> web_profile_folder(
    const config::WindowDeclaration& declaration, std::string_view identifier);

}  // namespace tavelmir::platform
