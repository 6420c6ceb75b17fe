// The Win32 + WebView2 back end of the window shell: a GetMessageW loop on the main thread,
// windows with one web view each, tasks from other threads through a message-only window.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/backend.h"
#include "platform/startup_trace.h"
#include "platform/win32/task_queue.h"
#include "platform/win32/window_classes.h"
#include "util/handles_win.h"

namespace tavelmir::platform::win32 {

class Win32Backend final : public Backend {
 public:
  // Makes the process per-monitor DPI aware, and nothing more: no COM, no window class.
  // The calling thread is the loop thread.
  Win32Backend();
  ~Win32Backend() override = default;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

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
  std::atomic<DWORD> loop_thread_;
  std::mutex quit_mutex_;
  std::optional<int> quit_status_;  // the first status passed to quit()
  // The task window and the window classes go before the apartment they were made in.
  std::optional<util::ComInitialization> com_;
  std::unique_ptr<WindowClasses> classes_;
  TaskQueue tasks_;  // holds tasks posted before init until the loop runs
  StartupTrace trace_ = StartupTrace::from_environment();
};

}  // namespace tavelmir::platform::win32
