#include "platform/win32/backend.h"

#include <utility>

#include "platform/win32/app_user_model_id.h"
#include "platform/win32/dpi.h"
#include "platform/win32/environment_options.h"
#include "platform/win32/missing_runtime_dialog.h"
#include "platform/win32/monitors.h"
#include "platform/win32/native_window.h"
#include "platform/win32/profile.h"
#include "platform/win32/ui_trace.h"
#include "platform/win32/webview2_loader.h"
#include "util/system_error.h"
#include "util/text_win.h"

namespace tavelmir::platform::win32 {

// Before any window of the process, the single-instance listener's among them: the
// process's DPI awareness is settled before any UI is created.
Win32Backend::Win32Backend() : loop_thread_(GetCurrentThreadId()) {
  make_process_per_monitor_dpi_aware();
}

Status Win32Backend::init(const config::AppContext& context) {
  loop_thread_ = GetCurrentThreadId();
  // Before the first window, so its taskbar button belongs to the Start-menu shortcut's
  // identity. Without it Windows guesses one from the program's path: the shell still runs.
  const Status identity = set_app_user_model_id(context.config.identifier);
  UiTrace::from_environment().note(identity
                                       ? "app user model id \"" + context.config.identifier + "\""
                                       : "app user model id refused: " + identity.error().message);
  // WebView2 wants a single-threaded apartment on its UI thread.
  com_.emplace(COINIT_APARTMENTTHREADED);
  if (const HRESULT com = com_->result(); FAILED(com)) {
    com_.reset();
    return fail(util::system_error("cannot initialise COM", com));
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (auto opened = tasks_.open(instance); !opened) return opened;
  classes_ = std::make_unique<WindowClasses>(instance, &Win32NativeWindow::procedure);
  trace_.mark("display open");
  return {};
}

int Win32Backend::run(std::function<void()> on_ready) {
  if (!classes_) return 1;  // not initialised: there is no loop to run
  // Before any posted task, so that the tasks of set-up find the start-up hook's windows.
  // Tasks posted meanwhile wait, even while creating a web view dispatches messages.
  if (on_ready) on_ready();
  tasks_.start();
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return 1;
    if (got == 0) {
      std::lock_guard lock(quit_mutex_);
      return quit_status_.value_or(static_cast<int>(message.wParam));
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Backend::quit(int status) {
  {
    std::lock_guard lock(quit_mutex_);
    if (!quit_status_) quit_status_ = status;
  }
  // Queued like any task, never posted at once: a quit message that arrived while a web
  // view was being created would fail its creation, which waits for messages.
  tasks_.post([status] { PostQuitMessage(status); });
}

void Win32Backend::post(std::function<void()> task) { tasks_.post(std::move(task)); }

bool Win32Backend::is_loop_thread() const { return GetCurrentThreadId() == loop_thread_; }

Result<std::unique_ptr<NativeWindow>> Win32Backend::create_window(
    const config::WindowDeclaration& declaration, const config::AppContext& context,
    NativeWindowCallbacks callbacks) {
  if (!classes_) return fail("the back end is not initialised");
  auto profile = prepare_web_profile(declaration, context.config.identifier);
  if (!profile) return std::unexpected(std::move(profile.error()));

  EnvironmentSettings settings;
  settings.additional_browser_arguments = util::to_utf16(browser_arguments(declaration));
  settings.language = user_default_ui_language();
  settings.user_data_folder = std::move(*profile);
  auto environment = create_environment(settings);
  if (!environment) {
    if (environment.error().missing_runtime) show_missing_runtime_dialog();
    return fail(environment.error().message);
  }
  trace_.mark("web context made");

  auto window_class = classes_->class_for(declaration.background_color);
  if (!window_class) return std::unexpected(std::move(window_class.error()));
  auto new_environment = [settings]() -> Result<ComPtr<wv2::ICoreWebView2Environment>> {
    auto made = create_environment(settings);
    if (!made) return fail(std::move(made.error().message));
    return std::move(*made);
  };
  auto window = Win32NativeWindow::create(*window_class, **environment, std::move(new_environment),
                                          declaration, context, std::move(callbacks));
  if (!window) return std::unexpected(std::move(window.error()));
  return std::unique_ptr<NativeWindow>(std::move(*window));
}

Result<std::vector<Monitor>> Win32Backend::monitors() const { return list_monitors(); }

std::string Win32Backend::engine_version() const {
  if (!classes_) return {};
  const std::string version = runtime_version();
  return version.empty() ? std::string() : "WebView2 " + version;
}

}  // namespace tavelmir::platform::win32
