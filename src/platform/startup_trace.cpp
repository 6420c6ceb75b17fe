#include "platform/startup_trace.h"

#include <cstdio>
#include <cstdlib>

namespace tavelmir::platform {

StartupTrace StartupTrace::from_environment() {
  return StartupTrace(
      startup_trace_requested(std::getenv(std::string(STARTUP_TRACE_VARIABLE).c_str())));
}

void StartupTrace::mark(std::string_view milestone) const {
  if (!enabled_) return;
  const std::optional<double> elapsed = ms_since_process_start();
  const std::string line = startup_trace_line(elapsed.value_or(-1.0), milestone);
  // One write per line, so that lines of several threads do not interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

bool startup_trace_requested(const char* value) {
  return value != nullptr && std::string_view(value) == "1";
}

std::string startup_trace_line(double elapsed_ms, std::string_view milestone) {
  char time[32];
  std::snprintf(time, sizeof time, "%10.1f", elapsed_ms);
  return "tavelmir startup: " + std::string(time) + " ms  " + std::string(milestone) + "\n";
}

}  // namespace tavelmir::platform
