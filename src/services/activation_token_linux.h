// The activation token a launcher hands a program it starts, so that the window the
// program shows may come forward: XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on
// X11. A later launch reads it once and passes it on in its hand-off; it changes nothing
// in its environment.
#pragma once

#include <string>

namespace tavelmir::services {

// XDG_ACTIVATION_TOKEN when set and not empty, else DESKTOP_STARTUP_ID, else empty.
std::string launch_activation_token();

}  // namespace tavelmir::services
