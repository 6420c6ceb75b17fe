// The one name the application goes by towards the system: the Windows AppUserModelID
// (taskbar button, pinning, notifications, the Start-menu shortcut), the Uninstall entry's
// key, the Linux desktop entry's id and window class, and the per-user folders. The build
// defines it once (TAVELMIR_APP_ID), so the packaging and the program cannot disagree.
#pragma once

#include <string_view>

#include "tavelmir/build_settings.h"

namespace tavelmir::config {

inline constexpr std::string_view APP_IDENTIFIER = build::APP_ID;

}  // namespace tavelmir::config
