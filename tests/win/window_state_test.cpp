// The whole program under Wine: the main window comes back where it was left, kept in the
// window-state file in the user's roaming application-data folder.
#include <windows.h>
// The shell headers after windows.h.
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "services/window_state.h"
#include "services/window_state_reader.h"
#include "services/window_state_writer.h"
#include "support/shell_process.h"
#include "webview2_double/double_protocol.h"

namespace tavelmir::test {
namespace {

std::filesystem::path state_file() {
  PWSTR roaming = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
    folder = roaming;
  }
  CoTaskMemFree(roaming);
  return folder / "app.tavelmir.desktop" / ".window-state.json";
}

std::optional<std::string> read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Placement {
  RECT outer{};  // the frame, as GetWindowRect reports it
  SIZE client{};
  friend bool operator==(const Placement& a, const Placement& b) {
    return EqualRect(&a.outer, &b.outer) && a.client.cx == b.client.cx &&
           a.client.cy == b.client.cy;
  }
};

Placement placement_of(HWND window) {
  Placement placement;
  GetWindowRect(window, &placement.outer);
  RECT client{};
  GetClientRect(window, &client);
  placement.client = {client.right - client.left, client.bottom - client.top};
  return placement;
}

std::string describe(const Placement& p) {
  return std::to_string(p.outer.left) + "," + std::to_string(p.outer.top) + " " +
         std::to_string(p.outer.right - p.outer.left) + "x" +
         std::to_string(p.outer.bottom - p.outer.top) + " client " + std::to_string(p.client.cx) +
         "x" + std::to_string(p.client.cy);
}

class WindowState : public testing::Test {
 protected:
  void SetUp() override {
    forget_window_state();
    program_ = install_shell(folder_.path(), true);
  }
  void TearDown() override { forget_window_state(); }

  // Starts the program and waits for its shown main window.
  HWND launch() {
    shell_.reset();
    const auto log = folder_.path() / ("webview2-" + std::to_string(++runs_) + ".log");
    auto started = ShellProcess::start(program_, {{webview2_double::LOG_VARIABLE, log.wstring()}});
    EXPECT_TRUE(started.has_value()) << "cannot start " << program_.string();
    if (!started) return nullptr;
    shell_.emplace(std::move(*started));
    HWND window = wait_for_window(shell_->id(), L"Tavelmir", STARTUP_TIMEOUT);
    EXPECT_NE(window, nullptr) << "no window titled Tavelmir";
    if (window == nullptr) return nullptr;
    EXPECT_TRUE(eventually([&] { return IsWindowVisible(window) != FALSE; }, STARTUP_TIMEOUT));
    return window;
  }

  // Closes the window as its close button would and waits for the program's end.
  void close(HWND window) {
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
    ASSERT_TRUE(status.has_value()) << "still running after WM_CLOSE";
    EXPECT_EQ(*status, 0u);
  }

  // Moves and sizes the frame as a user dragging it would; the program hears of it.
  static void place(HWND window, int x, int y, int width, int height) {
    ASSERT_TRUE(SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(eventually(
        [&] {
          RECT outer{};
          GetWindowRect(window, &outer);
          return outer.left == x && outer.top == y && outer.right - outer.left == width &&
                 outer.bottom - outer.top == height;
        },
        10s));
  }

  // The record of "main" in the file, which must be in the shell's own layout.
  services::GeometryRecord saved_main() {
    const auto text = read_text(state_file());
    EXPECT_TRUE(text) << "no " << state_file().string();
    if (!text) return {};
    const auto records = services::parse_window_states(*text);
    EXPECT_TRUE(records) << *text;
    if (!records) return {};
    EXPECT_EQ(services::serialize_window_states(*records), *text);
    EXPECT_EQ(records->size(), 1u);
    const auto main = records->find("main");
    EXPECT_NE(main, records->end()) << *text;
    return main == records->end() ? services::GeometryRecord{} : main->second;
  }

  static void expect_saved(const services::GeometryRecord& record, const Placement& placement,
                           bool maximized = false) {
    EXPECT_EQ(record.x, placement.outer.left);
    EXPECT_EQ(record.y, placement.outer.top);
    EXPECT_EQ(record.width, static_cast<std::uint32_t>(placement.client.cx));
    EXPECT_EQ(record.height, static_cast<std::uint32_t>(placement.client.cy));
    EXPECT_EQ(record.maximized, maximized);
    EXPECT_TRUE(record.visible);
    EXPECT_TRUE(record.decorated);
    EXPECT_FALSE(record.fullscreen);
  }

  TempFolder folder_;
  std::filesystem::path program_;
  std::optional<ShellProcess> shell_;
  int runs_ = 0;
};

TEST_F(WindowState, TheWindowComesBackWhereAndAsLargeAsItWasLeft) {
  HWND window = launch();
  ASSERT_NE(window, nullptr);
  place(window, 140, 90, 1100, 760);
  const Placement left = placement_of(window);
  close(window);
  expect_saved(saved_main(), left);

  window = launch();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(eventually([&] { return placement_of(window) == left; }, 10s))
      << describe(placement_of(window)) << " instead of " << describe(left);
  EXPECT_FALSE(IsZoomed(window));
  close(window);
  expect_saved(saved_main(), left);
}

// A display server may report a move long after it was made: Wine's X11 driver can deliver
// the report of the place from before maximising once the window is maximised. The late
// case delivers it so on purpose, by putting the maximised window back at that place.
class MaximisedWindow : public WindowState, public testing::WithParamInterface<bool> {};

TEST_P(MaximisedWindow, ComesBackMaximisedAndThenReturnsToItsPlace) {
  const bool late_report = GetParam();
  HWND window = launch();
  ASSERT_NE(window, nullptr);
  place(window, 220, 130, 1000, 700);
  const Placement before = placement_of(window);
  // Wine's X11 driver may apply the display server's late report of the move just made
  // after the maximise and so undo it; the user would maximise again, and so does this.
  const auto maximise = [&] {
    return eventually(
        [&] {
          if (IsZoomed(window) == FALSE) ShowWindow(window, SW_MAXIMIZE);
          return IsZoomed(window) != FALSE;
        },
        10s);
  };
  ASSERT_TRUE(maximise());
  if (late_report) {
    ASSERT_TRUE(SetWindowPos(window, nullptr, before.outer.left, before.outer.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    // On a busy machine the same late report can undo the maximise here too.
    ASSERT_TRUE(maximise());
  }
  close(window);
  auto record = saved_main();
  EXPECT_TRUE(record.maximized);
  EXPECT_EQ(record.prev_x, before.outer.left);
  EXPECT_EQ(record.prev_y, before.outer.top);
  EXPECT_EQ(record.width, static_cast<std::uint32_t>(before.client.cx));

  // Twice: a window that stays maximised keeps its place from before maximising.
  for (int run = 0; run < 2; ++run) {
    window = launch();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(eventually([&] { return IsZoomed(window) != FALSE; }, 10s)) << "run " << run;
    if (run == 0) {
      close(window);
      continue;
    }
    ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(eventually([&] { return placement_of(window) == before; }, 10s))
        << describe(placement_of(window)) << " instead of " << describe(before);
    close(window);
  }
  expect_saved(saved_main(), before);
}

INSTANTIATE_TEST_SUITE_P(MovesReported, MaximisedWindow, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Late" : "InTime"; });

TEST_F(WindowState, ClosingAMinimisedWindowKeepsItsGeometryFromBefore) {
  HWND window = launch();
  ASSERT_NE(window, nullptr);
  place(window, 60, 70, 1050, 720);
  const Placement before = placement_of(window);
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(eventually([&] { return IsIconic(window) != FALSE; }, 10s));
  close(window);
  expect_saved(saved_main(), before);
}

TEST_F(WindowState, AFaultyFileGivesTheDeclaredSizeAndIsReplacedAtExit) {
  std::filesystem::create_directories(state_file().parent_path());
  { std::ofstream(state_file(), std::ios::binary) << "{\"main\": {\"width\": 1000, \"hei"; }
  HWND window = launch();
  ASSERT_NE(window, nullptr);
  const Placement declared = placement_of(window);
  const UINT dpi = GetDpiForWindow(window);
  EXPECT_EQ(declared.client.cx, MulDiv(1280, static_cast<int>(dpi), 96));
  EXPECT_EQ(declared.client.cy, MulDiv(800, static_cast<int>(dpi), 96));
  close(window);
  expect_saved(saved_main(), declared);
}

// Windows may end the process as soon as WM_ENDSESSION has been answered: the file must
// hold the window's geometry by then. Here Windows does not end it, and the program ends on
// its own, without saving again, and lets a later launch be the first instance.
TEST_F(WindowState, TheSessionsEndSavesTheWindowBeforeWmEndSessionReturns) {
  HWND window = launch();
  ASSERT_NE(window, nullptr);
  place(window, 170, 110, 980, 690);
  const Placement left = placement_of(window);
  ASSERT_FALSE(std::filesystem::exists(state_file()));

  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_FALSE(std::filesystem::exists(state_file())) << "saved before the session ends";
  SendMessageW(window, WM_ENDSESSION, TRUE, 0);
  ASSERT_TRUE(std::filesystem::exists(state_file())) << "not saved when WM_ENDSESSION returned";
  expect_saved(saved_main(), left);
  const auto written = std::filesystem::last_write_time(state_file());

  const auto status = shell_->wait_for_exit(STARTUP_TIMEOUT);
  ASSERT_TRUE(status.has_value()) << "still running after the session's end";
  EXPECT_EQ(*status, 0u);
  EXPECT_EQ(std::filesystem::last_write_time(state_file()), written) << "saved twice";

  window = launch();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(eventually([&] { return placement_of(window) == left; }, 10s))
      << describe(placement_of(window)) << " instead of " << describe(left);
  close(window);
}

}  // namespace
}  // namespace tavelmir::test
