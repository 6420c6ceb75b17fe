// Where a web view keeps its browser state (cookies, storage, cache).
#pragma once

#include <string>
#include <string_view>

#include "config/window_declaration.h"
#include "util/result.h"

namespace tavelmir::platform::gtk {

struct WebProfile {
  std::string folder;  // empty: nothing is kept on disk
  bool ephemeral() const { return folder.empty(); }
};

// The declared data directory, else the per-user data folder ($XDG_DATA_HOME, by default
// ~/.local/share) followed by the application identifier. The folder is created with its
// parents when missing; failing that, the web view cannot be created. A private-browsing
// declaration keeps nothing on disk.
Result<WebProfile> prepare_web_profile(const config::WindowDeclaration& declaration,
                                       std::string_view identifier);

}  // namespace tavelmir::platform::gtk
