// Programs the shell starts (links and files handed to the user's default handlers) run in
// the environment the shell itself was started with: the variables the shell sets in its
// own environment for its web engine's processes are not theirs.
#pragma once

#include <gio/gio.h>

#include <array>
#include <span>

#include "util/handles_linux.h"

namespace tavelmir::util {

// Every variable the shell may set for its web engine (platform/gtk/rendering_path.h).
inline constexpr std::array<const char*, 1> ENGINE_VARIABLES{"WEBKIT_DISABLE_DMABUF_RENDERER"};

// A launch context for GIO's launches in which ENGINE_VARIABLES have the values the process
// was started with (unset when it had none).
GObjectRef<GAppLaunchContext> child_launch_context();

// The same for any `names`.
GObjectRef<GAppLaunchContext> launch_context_restoring(std::span<const char* const> names);

}  // namespace tavelmir::util
