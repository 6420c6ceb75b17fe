// Milestones of start-up on stderr, for finding where start-up time goes. Off unless the
// environment variable TAVELMIR_STARTUP_TRACE is "1"; then every milestone is one line:
//
//   tavelmir startup:    412.7 ms  window shown
//
// with the time since the operating system started the process. The value holds no clock
// of its own: each mark asks the system, so copies made anywhere in the program agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelmir::platform {

inline constexpr std::string_view STARTUP_TRACE_VARIABLE = "TAVELMIR_STARTUP_TRACE";

class StartupTrace {
 public:
  StartupTrace() = default;  // off
  explicit StartupTrace(bool enabled) : enabled_(enabled) {}

  // On when TAVELMIR_STARTUP_TRACE is "1".
  static StartupTrace from_environment();

  bool enabled() const { return enabled_; }

  // Writes the milestone's line when the trace is on.
  void mark(std::string_view milestone) const;

 private:
  bool enabled_ = false;
};

// Whether a value of TAVELMIR_STARTUP_TRACE (null: unset) turns the trace on.
bool startup_trace_requested(const char* value);

// The line of a milestone reached `elapsed_ms` after the process started, newline included.
std::string startup_trace_line(double elapsed_ms, std::string_view milestone);

// Milliseconds since the operating system started this process; empty when the system does
// not say.
std::optional<double> ms_since_process_start();

}  // namespace tavelmir::platform
