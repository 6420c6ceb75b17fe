// The process's start time on Windows: its creation time against the precise system time,
// both in 100 ns units since 1601.
#include <windows.h>

#include "platform/startup_trace.h"

namespace tavelmir::platform {
namespace {

unsigned long long to_ticks(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

std::optional<double> ms_since_process_start() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    return std::nullopt;
  }
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const unsigned long long start = to_ticks(created);
  const unsigned long long current = to_ticks(now);
  if (current < start) return 0.0;
  return static_cast<double>(current - start) / 10000.0;
}

}  // namespace tavelmir::platform
