// The Win32 + WebView2 back end: a GetMessageW loop on the main thread, windows with one
// web view each, tasks from other threads through a message-only window.
#include "platform/backend.h"

#include <objbase.h>
#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/win32/dpi.h"
#include "platform/win32/environment_options.h"
#include "platform/win32/missing_runtime_dialog.h"
#include "platform/win32/native_window.h"
#include "platform/win32/profile_folder.h"
#include "platform/win32/task_window.h"
#include "platform/win32/utf16.h"
#include "platform/win32/webview2_loader.h"
#include "platform/win32/window_classes.h"

namespace tavelmir::platform {
namespace {

using win32::Win32Window;

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& bounds = info.rcMonitor;  // the whole monitor, not its work area
    reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
        Monitor{bounds.left, bounds.top, static_cast<std::uint32_t>(bounds.right - bounds.left),
                static_cast<std::uint32_t>(bounds.bottom - bounds.top)});
  }
  return TRUE;
}

class Win32Backend final : public Backend {
 public:
  ~Win32Backend() override {
    tasks_.reset();
    classes_.reset();
    if (com_initialized_) CoUninitialize();
  }

  Status init(const config::AppContext&) override {
    win32::make_process_per_monitor_dpi_aware();
    loop_thread_ = GetCurrentThreadId();
    // WebView2 wants a single-threaded apartment on its UI thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) return fail("cannot initialise COM: " + win32::hresult_text(com));
    com_initialized_ = true;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto tasks = win32::TaskWindow::create(instance);
    if (!tasks) return std::unexpected(std::move(tasks.error()));
    tasks_ = std::move(*tasks);
    classes_ = std::make_unique<win32::WindowClasses>(instance, &Win32Window::procedure);
    return {};
  }

  int run(std::function<void()> on_ready) override {
    post(std::move(on_ready));
    MSG message{};
    for (;;) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) return static_cast<int>(message.wParam);
      if (got == -1) return 1;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void quit(int status) override {
    if (is_loop_thread()) return PostQuitMessage(status);
    post([status] { PostQuitMessage(status); });
  }

  void post(std::function<void()> task) override {
    if (tasks_) tasks_->post(std::move(task));
  }

  bool is_loop_thread() const override { return GetCurrentThreadId() == loop_thread_; }

  Result<std::unique_ptr<NativeWindow>> create_window(const config::WindowDeclaration& declaration,
                                                      const config::AppContext& context,
                                                      NativeWindowCallbacks callbacks) override {
    if (!classes_) return fail("the back end is not initialised");
    auto profile = win32::prepare_profile_folder(declaration, context.config.identifier);
    if (!profile) return std::unexpected(std::move(profile.error()));

    win32::EnvironmentSettings settings;
    settings.additional_browser_arguments = win32::to_utf16(win32::browser_arguments(declaration));
    settings.language = win32::user_default_ui_language();
    settings.user_data_folder = std::move(*profile);
    auto environment = win32::create_environment(settings);
    if (!environment) {
      if (environment.error().missing_runtime) win32::show_missing_runtime_dialog();
      return fail(environment.error().message);
    }

    auto window_class = classes_->class_for(declaration.background_color);
    if (!window_class) return std::unexpected(std::move(window_class.error()));
    auto window = Win32Window::create(*window_class, **environment, declaration, context,
                                      std::move(callbacks));
    if (!window) return std::unexpected(std::move(window.error()));
    return std::unique_ptr<NativeWindow>(std::move(*window));
  }

  Result<std::vector<Monitor>> monitors() const override {
    std::vector<Monitor> found;
    if (!EnumDisplayMonitors(nullptr, nullptr, &collect_monitor,
                             reinterpret_cast<LPARAM>(&found))) {
      return fail("cannot enumerate the monitors");
    }
    return found;
  }

 private:
  DWORD loop_thread_ = 0;
  bool com_initialized_ = false;
  std::unique_ptr<win32::TaskWindow> tasks_;
  std::unique_ptr<win32::WindowClasses> classes_;
};

}  // namespace

std::unique_ptr<Backend> make_native_backend() { return std::make_unique<Win32Backend>(); }

}  // namespace tavelmir::platform
