// tavelmir-desktop.exe started from a private folder with the WebView2 loader double.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/shell_process.h"
#include "tavelmir/build_settings.h"
#include "webview2_double/double_protocol.h"

namespace tavelmir::test {

class ShellTest : public testing::Test {
 protected:
  // Starts the shell; `with_loader` false leaves WebView2Loader.dll out.
  void start(bool with_loader = true,
             std::vector<std::pair<std::wstring, std::wstring>> variables = {}) {
    forget_window_state();
    log_ = folder_.path() / "webview2.log";
    variables.emplace_back(webview2_double::LOG_VARIABLE, log_.wstring());
    const auto program = install_shell(folder_.path(), with_loader);
    auto started = ShellProcess::start(program, variables);
    ASSERT_TRUE(started.has_value()) << "cannot start " << program.string();
    shell_.emplace(std::move(*started));
  }

  // Waits until the web view has been asked to load the service's root.
  void wait_for_start_page() {
    const std::string line = "navigate " + start_url();
    ASSERT_TRUE(eventually([&] { return has_line(log_, line); }, STARTUP_TIMEOUT))
        << "no '" << line << "' in the double's log";
  }

  static std::string start_url() { return std::string(build::SERVICE_ORIGIN) + "/"; }

  TempFolder folder_;
  std::filesystem::path log_;
  std::optional<ShellProcess> shell_;
};

}  // namespace tavelmir::test
