// The process's AppUserModelID: the identity Windows files the taskbar button, pinning,
// the jump list and the web view's notifications under. It must match the Start-menu
// shortcut's System.AppUserModel.ID and be set before the first window exists.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace tavelmir::platform::win32 {

Status set_app_user_model_id(std::string_view identifier);

}  // namespace tavelmir::platform::win32
