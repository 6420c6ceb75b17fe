// The whole shell on one back end: assembly, context, build, event loop.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace tavelmir::shell {

// The status of a later launch that handed its command line to the running instance.
inline constexpr int HANDED_OVER_STATUS = 0;

// Runs the shell and returns the status the process ends with: HANDED_OVER_STATUS for a
// later launch, otherwise the status the event loop ended with. Every fatal start-up
// failure writes its message to standard error and ends the process with a non-zero status.
int run_shell(std::unique_ptr<platform::Backend> backend);

}  // namespace tavelmir::shell
