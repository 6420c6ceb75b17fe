// The whole program under Wine: its main window, its web view's start and its end.
#include <windows.h>
// The shell headers after windows.h.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "util/handles_win.h"

namespace tavelmir::test {
namespace {

using namespace std::chrono_literals;

int physical(double logical, UINT dpi) {
  return static_cast<int>(std::lround(logical * dpi / 96.0));
}

std::filesystem::path local_app_data() {
  util::CoTaskMemory<wchar_t> path;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, path.put())) || !path) {
    return {};
  }
  return path.get();
}

class MainWindow : public ShellTest {
 protected:
  void SetUp() override {
    start();
    wait_for_start_page();
    window_ = wait_for_window(shell_->id(), L"Tavelmir", STARTUP_TIMEOUT);
    ASSERT_NE(window_, nullptr) << "no window titled Tavelmir";
    ASSERT_TRUE(eventually([&] { return IsWindowVisible(window_) != FALSE; }, STARTUP_TIMEOUT));
    dpi_ = GetDpiForWindow(window_);
    ASSERT_GT(dpi_, 0u);
  }

  UINT dpi_ = 96;
};

TEST_F(MainWindow, ShowsTheServiceInTheDeclaredSize) {
  RECT client{};
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right, physical(1280, dpi_));
  EXPECT_EQ(client.bottom, physical(800, dpi_));
  // The web view fills the client area and has the window's dark background.
  EXPECT_TRUE(has_line(log_, "put_Bounds 0 0 " + std::to_string(client.right) + " " +
                                 std::to_string(client.bottom)));
  EXPECT_TRUE(has_line(log_, "put_DefaultBackgroundColor 255 13 14 22"));
  // Until a page paints, the window shows its dark background colour.
  POINT centre{client.right / 2, client.bottom / 2};
  ClientToScreen(window_, &centre);
  const COLORREF pixel = GetPixel(util::ScreenDc().get(), centre.x, centre.y);
  EXPECT_EQ(pixel, RGB(13, 14, 22));
  // The start page passed the navigation hook.
  EXPECT_TRUE(has_line(log_, "navigation-starting " + start_url() + " cancel=0"));
}

TEST_F(MainWindow, KeepsItsWebViewProfileInTheLocalApplicationDataFolder) {
  const std::filesystem::path profile = local_app_data() / "app.tavelmir.desktop";
  EXPECT_TRUE(std::filesystem::is_directory(profile));
  const auto lines = read_lines(log_);
  ASSERT_FALSE(lines.empty());
  const std::u8string utf8 = profile.u8string();
  const std::string expected = " userDataFolder=" + std::string(utf8.begin(), utf8.end()) + " ";
  EXPECT_NE(lines.front().find(expected), std::string::npos) << lines.front();
  EXPECT_NE(lines.front().find(" version=143.0.3650.58"), std::string::npos) << lines.front();
}

TEST_F(MainWindow, CannotBeMadeSmallerThanTheMinimumSize) {
  // The minimum track size covers the frame, so the client area stops at 900 x 600.
  MINMAXINFO limits{};
  SendMessageW(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT frame{0, 0, physical(900, dpi_), physical(600, dpi_)};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi_);
  EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);

  SetWindowPos(window_, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right, physical(900, dpi_));
  EXPECT_EQ(client.bottom, physical(600, dpi_));
}

// Minimised, the web view is hidden and asked to keep less memory, its scripts running; shown
// again, it is back to normal. Each step waits for the last line it causes.
TEST_F(MainWindow, MinimisedItsWebViewIsHiddenAndAskedForLessMemory) {
  const auto lines_after = [&](std::size_t from) {
    const auto lines = read_lines(log_);
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
  };
  const auto contains = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  std::size_t seen = read_lines(log_).size();
  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(
      eventually([&] { return contains(lines_after(seen), "memory-usage-target-level 1"); }, 30s));
  EXPECT_TRUE(contains(lines_after(seen), "put_IsVisible 0"));

  seen = read_lines(log_).size();
  ShowWindow(window_, SW_RESTORE);
  ASSERT_TRUE(
      eventually([&] { return contains(lines_after(seen), "memory-usage-target-level 0"); }, 30s));
  EXPECT_TRUE(contains(lines_after(seen), "put_IsVisible 1"));
}

TEST_F(MainWindow, ClosingItEndsTheProgramWithStatusZero) {
  ASSERT_TRUE(PostMessageW(window_, WM_CLOSE, 0, 0));
  const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
  ASSERT_TRUE(status.has_value()) << "still running after WM_CLOSE";
  EXPECT_EQ(*status, 0u);
  // The web view was closed with its window.
  EXPECT_TRUE(has_line(log_, "Close"));
}

}  // namespace
}  // namespace tavelmir::test
