#include "platform/gtk/retry_timer.h"

#include <utility>

namespace tavelmir::platform::gtk {

void GlibRetryTimer::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  stop();
  fire_ = std::move(fire);
  source_ = util::GSourceRef::adopt(g_timeout_source_new(static_cast<guint>(delay.count())));
  g_source_set_callback(source_.get(), on_timeout, this, nullptr);
  g_source_attach(source_.get(), nullptr);
}

void GlibRetryTimer::stop() {
  if (!source_) return;
  g_source_destroy(source_.get());
  source_ = {};
  fire_ = nullptr;
}

gboolean GlibRetryTimer::on_timeout(gpointer data) {
  auto* self = static_cast<GlibRetryTimer*>(data);
  // GLib holds the source while it dispatches; the call may start the timer again.
  self->source_ = {};
  auto fire = std::exchange(self->fire_, nullptr);
  if (fire) fire();
  return G_SOURCE_REMOVE;
}

}  // namespace tavelmir::platform::gtk
