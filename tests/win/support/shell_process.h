// Running tavelmir-desktop.exe from a test: a private folder with the program (and the
// WebView2 loader double), the process, its windows and the double's log.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_files.h"
#include "util/handles_win.h"

namespace tavelmir::test {

// Generous: a first start under Wine can take several seconds.
inline constexpr std::chrono::milliseconds STARTUP_TIMEOUT = 60s;

// The program and, unless left out, the double as WebView2Loader.dll, copied into `folder`.
// Returns the program's path there.
std::filesystem::path install_shell(const std::filesystem::path& folder, bool with_loader);

// Deletes the window-state file, so that every start sees the declared geometry.
void forget_window_state();

class ShellProcess {
 public:
  // Starts the program with the test's environment plus `variables` (name, value) and
  // `arguments` after the program path, quoted so that Windows splits them back as given;
  // its standard error goes to `error_output` when one is named.
  static std::optional<ShellProcess> start(
      const std::filesystem::path& program,
      const std::vector<std::pair<std::wstring, std::wstring>>& variables,
      const std::vector<std::wstring>& arguments = {},
      const std::filesystem::path& error_output = {});
  ShellProcess(ShellProcess&& other) noexcept = default;
  ShellProcess& operator=(ShellProcess&&) = delete;
  // Ends a process that is still running.
  ~ShellProcess();

  DWORD id() const { return id_; }
  // The exit code, or none when it is still running after `timeout`.
  std::optional<DWORD> wait_for_exit(std::chrono::milliseconds timeout);

 private:
  ShellProcess(HANDLE process, DWORD id) : process_(process), id_(id) {}
  util::UniqueHandle process_;
  DWORD id_ = 0;
};

// A visible or hidden top-level window of the process with exactly this title.
HWND wait_for_window(DWORD process_id, std::wstring_view title, std::chrono::milliseconds timeout);

// The visible top-level windows of the process whose class is `class_name` ("#32770" for a
// dialog, "#32768" for a menu), in the system's order.
std::vector<HWND> visible_windows_of_class(DWORD process_id, std::wstring_view class_name);

// The double's control window of the process.
HWND wait_for_double(DWORD process_id, std::chrono::milliseconds timeout);
// Sends a request to the double and returns its answer.
LRESULT send_to_double(HWND control, std::uintptr_t request, std::string_view uri);

}  // namespace tavelmir::test
