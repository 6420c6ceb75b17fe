#include "platform/gtk/termination_signals.h"

#include <glib-unix.h>
#include <signal.h>

#include <utility>

namespace tavelmir::platform::gtk {

namespace {

// A signal ignored already (inherited from nohup, or from the shell of a background job)
// stays ignored.
bool already_ignored(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> on_signal)
    : on_signal_(std::move(on_signal)) {
  for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
    if (already_ignored(SIGNALS[i])) continue;
    watches_[i] = Watch{this, SIGNALS[i]};
    sources_[i] = g_unix_signal_add(SIGNALS[i], &TerminationSignals::heard, &watches_[i]);
  }
}

TerminationSignals::~TerminationSignals() {
  // GLib restores a signal's default action when its last source goes.
  for (const guint source : sources_) {
    if (source != 0) g_source_remove(source);
  }
}

gboolean TerminationSignals::heard(gpointer data) {
  const auto* watch = static_cast<const Watch*>(data);
  watch->owner->on_signal_(watch->signal_number);
  // Kept: a later signal is heard too (and asks for the same end).
  return G_SOURCE_CONTINUE;
}

}  // namespace tavelmir::platform::gtk
