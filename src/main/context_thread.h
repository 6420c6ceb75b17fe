// A thread with a stack of a chosen size, for work that needs more than the default.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "util/result.h"

namespace tavelmir::shell {

// Runs the work on a new thread whose stack is exactly stack_bytes, named `name` where the
// system allows it, and waits until it has finished. Fails, with the system's description,
// only when the thread cannot be started.
Status run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                std::function<void()> work);

}  // namespace tavelmir::shell
