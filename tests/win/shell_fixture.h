// tavelmir-desktop.exe started from a private folder with the WebView2 loader double.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/recording_handlers.h"
#include "support/shell_process.h"
#include "tavelmir/build_settings.h"
#include "webview2_double/double_protocol.h"

namespace tavelmir::test {

// A page of the service the build is for.
inline std::string service(std::string_view path) {
  return std::string(build::SERVICE_ORIGIN) + std::string(path);
}

// The barrier of a check that the shell handed nothing (more) to Windows: a link off the
// service goes through the navigation policy to the default handler, after every hand-out
// the shell made before it. Once `handlers` saw it, those have been started too. Returns
// what the handlers were given apart from the barrier, sorted (they run side by side).
inline std::vector<std::string> opened_before_barrier(HWND control,
                                                      const RecordingHandlers& handlers) {
  const std::string barrier = "https://elsewhere.example/barrier";
  EXPECT_EQ(send_to_double(control, webview2_double::RAISE_NAVIGATION_STARTING, barrier), 1)
      << "the barrier was not refused";
  const auto arrived = [&] {
    const auto opened = handlers.opened();
    return std::find(opened.begin(), opened.end(), barrier) != opened.end();
  };
  EXPECT_TRUE(eventually(arrived, STARTUP_TIMEOUT)) << "the barrier was not handed out";
  auto opened = handlers.opened();
  std::erase(opened, barrier);
  std::sort(opened.begin(), opened.end());
  return opened;
}

class ShellTest : public testing::Test {
 protected:
  // Starts the shell; `with_loader` false leaves WebView2Loader.dll out.
  void start(bool with_loader = true,
             std::vector<std::pair<std::wstring, std::wstring>> variables = {}) {
    forget_window_state();
    log_ = folder_.path() / "webview2.log";
    variables.emplace_back(webview2_double::LOG_VARIABLE, log_.wstring());
    const auto program = install_shell(folder_.path(), with_loader);
    errors_ = folder_.path() / "shell-stderr.log";
    auto started = ShellProcess::start(program, variables, {}, errors_);
    ASSERT_TRUE(started.has_value()) << "cannot start " << program.string();
    shell_.emplace(std::move(*started));
  }

  // Waits until the web view has been asked to load the service's root.
  void wait_for_start_page() {
    const std::string line = "navigate " + start_url();
    ASSERT_TRUE(eventually([&] { return has_line(log_, line); }, STARTUP_TIMEOUT))
        << "no '" << line << "' in the double's log";
  }

  // Starts the shell and waits for its start page, the double's control window, the start
  // page's navigation to have started (so that it no longer overtakes a test's) and the
  // main window.
  void start_shell(std::vector<std::pair<std::wstring, std::wstring>> variables = {}) {
    ASSERT_NO_FATAL_FAILURE(start(true, std::move(variables)));
    ASSERT_NO_FATAL_FAILURE(wait_for_start_page());
    control_ = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
    ASSERT_NE(control_, nullptr) << "the double's control window is missing";
    const std::string starting =
        webview2_double::LOG_NAVIGATION_STARTING + start_url() + " cancel=0";
    ASSERT_TRUE(eventually([&] { return has_line(log_, starting); }, STARTUP_TIMEOUT))
        << "no '" << starting << "' in the double's log";
    window_ = wait_for_window(shell_->id(), L"Tavelmir", STARTUP_TIMEOUT);
    ASSERT_NE(window_, nullptr) << "no window titled Tavelmir";
  }

  static std::string start_url() { return service("/"); }

  // How often the double's log holds `line`, and how many of its lines start with `prefix`.
  std::size_t count(const std::string& line) const {
    const auto lines = read_lines(log_);
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }
  std::size_t count_starting(std::string_view prefix) const {
    const auto lines = read_lines(log_);
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.starts_with(prefix); }));
  }

  TempFolder folder_;
  std::filesystem::path log_;
  std::filesystem::path errors_;  // the shell's standard error
  std::optional<ShellProcess> shell_;
  HWND control_ = nullptr;  // the double's, once start_shell has found it
  HWND window_ = nullptr;   // the main window, once found
};

}  // namespace tavelmir::test
