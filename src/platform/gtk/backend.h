// The GTK 3 + WebKitGTK 4.1 back end of the window shell.
#pragma once

#include <glib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/backend.h"
#include "platform/gtk/task_queue.h"
#include "platform/gtk/termination_signals.h"
#include "platform/startup_trace.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  Status init(const config::AppContext& context) override;
  int run(std::function<void()> on_ready) override;
  void quit(int status) override;
  void post(std::function<void()> task) override;
  bool is_loop_thread() const override;
  Result<std::unique_ptr<NativeWindow>> create_window(const config::WindowDeclaration& declaration,
                                                      const config::AppContext& context,
                                                      NativeWindowCallbacks callbacks) override;
  Result<std::vector<Monitor>> monitors() const override;
  std::string engine_version() const override;

 private:
  std::atomic<std::thread::id> loop_thread_;  // the thread that made it, then initialised GTK
  util::GMainLoopRef loop_;
  std::shared_ptr<TaskQueue> tasks_;
  std::mutex quit_mutex_;
  std::optional<int> quit_status_;  // the first status passed to quit()
  bool initialized_ = false;
  StartupTrace trace_ = StartupTrace::from_environment();
  // From a successful init on: only the running instance catches termination signals.
  // Last, so that it goes first: its callback uses the members above.
  std::optional<TerminationSignals> signals_;
};

}  // namespace tavelmir::platform::gtk
