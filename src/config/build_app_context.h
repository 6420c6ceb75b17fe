// Builds the compiled-in application context.
#pragma once

#include <string_view>

#include "config/app_context.h"
#include "util/result.h"

namespace tavelmir::config {

// The shell's context, from the service origin of this build. Performs no input or output.
Result<AppContext> build_app_context();

// The same context for another service origin ("https://HOST[:PORT]"); fails with a
// description when the origin does not parse as a URL.
Result<AppContext> build_app_context(std::string_view service_origin);

}  // namespace tavelmir::config
