// Resume from suspend, from logind's PrepareForSleep(false) on the system bus. Without a
// system bus or logind nothing is heard, and nothing is reported.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

class ResumeWatch {
 public:
  // Calls `resumed` on the loop thread after each resume; connects to the bus in the
  // background.
  explicit ResumeWatch(std::function<void()> resumed);
  ~ResumeWatch();
  ResumeWatch(const ResumeWatch&) = delete;
  ResumeWatch& operator=(const ResumeWatch&) = delete;

 private:
  static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
  static void on_signal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* signal, GVariant* parameters,
                        gpointer self);

  std::function<void()> resumed_;
  util::GObjectRef<GCancellable> cancellable_;
  util::GObjectRef<GDBusConnection> bus_;
  guint subscription_ = 0;
};

}  // namespace tavelmir::platform::gtk
