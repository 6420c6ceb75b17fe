// Creation of the application context on its own thread, as the first step of start-up.
#pragma once

#include <cstddef>

#include "config/app_context.h"

namespace tavelmir::shell {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;

// Builds the context on a thread with a stack of stack_bytes and hands it back. Stops the
// process when the thread cannot be started or the context cannot be built.
config::AppContext create_context_or_stop(std::size_t stack_bytes = CONTEXT_THREAD_STACK_BYTES);

}  // namespace tavelmir::shell
