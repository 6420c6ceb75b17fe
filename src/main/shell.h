// The whole shell on one back end: assembly, context, build, event loop.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace tavelmir::shell {

// Runs the shell and returns the status the event loop ended with. Every fatal start-up
// failure writes its message to standard error and ends the process with a non-zero status.
int run_shell(std::unique_ptr<platform::Backend> backend);

}  // namespace tavelmir::shell
