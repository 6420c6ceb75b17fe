// The folder that holds a web view's profile (cookies, storage, cache).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/window_declaration.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

// The declaration's data directory when it names one, otherwise the user's local
// application-data folder followed by the application identifier; none when that known
// folder cannot be resolved. A chosen folder is created with all missing parents; a
// failure to create it is an error.
Result<std::optional<std::wstring>> prepare_web_profile(
    const config::WindowDeclaration& declaration, std::string_view identifier);

}  // namespace tavelmir::platform::win32
