// The shell's log under Wine: where the Windows edition keeps it, and what a crash and an
// exit leave in it.
#include <windows.h>
// The shell headers after windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "util/handles_win.h"

namespace tavelmir::test {
namespace {

using namespace std::chrono_literals;
namespace protocol = webview2_double;

constexpr int RENDER_PROCESS_EXITED = 1;

std::filesystem::path log_file() {
  util::CoTaskMemory<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, path.put())) || !path) {
    return {};
  }
  return std::filesystem::path(path.get()) / "app.tavelmir.desktop" / "tavelmir.log";
}

// The lines of the log's last run, each without its time.
std::vector<std::string> last_run() {
  std::vector<std::string> run;
  for (const auto& line : read_lines(log_file())) {
    const auto space = line.find(' ');
    const std::string event = space == std::string::npos ? line : line.substr(space + 1);
    if (event.starts_with("start ")) run.clear();
    run.push_back(event);
  }
  return run;
}

class ShellLog : public ShellTest {};

TEST_F(ShellLog, ACrashAndTheExitAreKeptWithoutTheQuery) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::string secret = "5ec7e7-token";
  const std::string page = service("/story/5?token=" + secret + "#" + secret);
  ASSERT_EQ(send_to_double(control_, protocol::RAISE_NAVIGATION_STARTING, page), 0);
  ASSERT_EQ(send_to_double(control_, protocol::RAISE_PROCESS_FAILED,
                           std::to_string(RENDER_PROCESS_EXITED)),
            1);
  const std::string again = protocol::LOG_NAVIGATE + page;
  ASSERT_TRUE(eventually(
      [&] {
        const auto lines = read_lines(log_);
        return std::find(lines.begin(), lines.end(), again) != lines.end();
      },
      30s))
      << "the page is not loaded again";
  ASSERT_TRUE(PostMessageW(window_, WM_CLOSE, 0, 0));
  const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
  ASSERT_TRUE(status.has_value()) << "still running after WM_CLOSE";

  const auto run = last_run();
  ASSERT_FALSE(run.empty()) << "nothing in " << log_file().string();
  EXPECT_TRUE(run.front().starts_with("start Tavelmir ")) << run.front();
  EXPECT_TRUE(run.front().ends_with(std::string(" on WebView2 ") + protocol::RUNTIME_VERSION))
      << run.front();
  EXPECT_NE(std::find(run.begin(), run.end(),
                      "page's process ended (render process exited): page loaded again at " +
                          service("/story/5")),
            run.end());
  EXPECT_EQ(run.back(), "exit 0");
  for (const auto& line : run) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

}  // namespace
}  // namespace tavelmir::test
