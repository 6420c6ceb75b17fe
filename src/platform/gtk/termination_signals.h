// SIGTERM, SIGINT and SIGHUP heard as events of the GLib main loop, so that a signal ends
// the loop in an orderly way (the facilities then hear Exit) instead of killing the process.
#pragma once

#include <glib.h>

#include <array>
#include <csignal>
#include <functional>

namespace tavelmir::platform::gtk {

// A process ended by signal N reports status 128 + N, as a shell shows a process killed
// by it.
inline constexpr int TERMINATION_STATUS_BASE = 128;

class TerminationSignals {
 public:
  // From now on each of the signals calls on_signal with its number on the loop of the
  // default main context; nothing runs inside the raw signal handler. Signals that arrive
  // together may be heard once. A signal the process ignores already is left alone.
  explicit TerminationSignals(std::function<void(int signal_number)> on_signal);
  // The signals get their default action back.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  static constexpr std::array<int, 3> SIGNALS{SIGTERM, SIGINT, SIGHUP};

 private:
  struct Watch {
    TerminationSignals* owner;
    int signal_number;
  };
  static gboolean heard(gpointer data);

  std::function<void(int)> on_signal_;
  std::array<Watch, SIGNALS.size()> watches_{};
  std::array<guint, SIGNALS.size()> sources_{};
};

}  // namespace tavelmir::platform::gtk
