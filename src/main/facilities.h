// The shell facilities, registered in their fixed order.
#pragma once

#include "platform/app.h"

namespace tavelmir::shell {

// Registers single-instance, deep-link, window-state and opener, in this order.
void register_facilities(platform::AppBuilder& builder);

}  // namespace tavelmir::shell
