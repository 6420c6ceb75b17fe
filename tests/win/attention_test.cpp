// The unread count in the page's title on the taskbar button, and the call for attention
// when it rises or a notification comes behind another window, through the shell's trace
// (TAVELMIR_UI_TRACE): the double raises DocumentTitleChanged and NotificationReceived as the
// runtime does, and the test sends the taskbar's "TaskbarButtonCreated" as Explorer would.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell_fixture.h"
#include "support/test_files.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

const std::string TRACE = "tavelmir ui: ";

class Attention : public ShellTest {
 protected:
  void set_title(const std::string& title) {
    EXPECT_EQ(send_to_double(control_, protocol::RAISE_DOCUMENT_TITLE_CHANGED, title), 1) << title;
  }

  // The trace's lines about the taskbar, without the prefix; " refused" (a taskbar that
  // refused the overlay, as Wine's may) is dropped: the call and its arguments are what count.
  std::vector<std::string> taskbar_lines() const {
    std::vector<std::string> found;
    for (std::string line : read_lines(errors_)) {
      if (line.ends_with('\r')) line.pop_back();  // stderr in text mode
      if (!line.starts_with(TRACE)) continue;
      line.erase(0, TRACE.size());
      if (line.ends_with(" refused")) line.erase(line.size() - 8);
      if (line.starts_with("overlay") || line.starts_with("attention")) found.push_back(line);
    }
    return found;
  }

  void wait_for_trace(const std::string& line) {
    ASSERT_TRUE(eventually(
        [&] {
          const auto lines = taskbar_lines();
          return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        STARTUP_TIMEOUT))
        << "no '" << line << "'; the shell said: " << testing::PrintToString(taskbar_lines());
  }

  void bring_to_front(HWND window) {
    SetForegroundWindow(window);
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == window; }, STARTUP_TIMEOUT))
        << "the window did not come to the front";
  }
};

TEST_F(Attention, TheTitlesCountIsOnTheButtonAndARiseBehindAnotherWindowAsksOnce) {
  ASSERT_NO_FATAL_FAILURE(start_shell({{L"TAVELMIR_UI_TRACE", L"1"}}));
  ASSERT_NO_FATAL_FAILURE(bring_to_front(window_));
  PostMessageW(window_, RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
  set_title("(3) Inbox");
  ASSERT_NO_FATAL_FAILURE(wait_for_trace("overlay \"3\" (3 unread)"));

  // Another window in front: the count rises twice, the button is asked to flash once.
  const HWND cover = CreateWindowExW(0, L"STATIC", L"Cover", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                     300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  ASSERT_NO_FATAL_FAILURE(bring_to_front(cover));
  set_title("(4) Inbox");
  set_title("(12) Inbox");
  ASSERT_NO_FATAL_FAILURE(wait_for_trace("overlay \"9+\" (12 unread)"));

  // Back in front the asking ends; a title without a count clears the overlay.
  ASSERT_NO_FATAL_FAILURE(bring_to_front(window_));
  ASSERT_NO_FATAL_FAILURE(wait_for_trace("attention no longer asked"));
  set_title("Inbox");
  ASSERT_NO_FATAL_FAILURE(wait_for_trace("overlay cleared"));
  DestroyWindow(cover);

  EXPECT_EQ(taskbar_lines(), (std::vector<std::string>{
                                 "overlay \"3\" (3 unread)",
                                 "overlay \"4\" (4 unread)",
                                 "attention asked",
                                 "overlay \"9+\" (12 unread)",
                                 "attention no longer asked",
                                 "overlay cleared",
                             }));
  wchar_t title[64] = {};
  GetWindowTextW(window_, title, 64);
  EXPECT_EQ(std::wstring(title), L"Tavelmir") << "the window's own title stays the shell's";
}

TEST_F(Attention, ANotificationBehindAnotherWindowAsksAndInFrontDoesNot) {
  ASSERT_NO_FATAL_FAILURE(start_shell({{L"TAVELMIR_UI_TRACE", L"1"}}));
  ASSERT_NO_FATAL_FAILURE(bring_to_front(window_));
  EXPECT_EQ(send_to_double(control_, protocol::RAISE_NOTIFICATION_RECEIVED, ""), 1);

  const HWND cover = CreateWindowExW(0, L"STATIC", L"Cover", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                     300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  ASSERT_NO_FATAL_FAILURE(bring_to_front(cover));
  EXPECT_EQ(send_to_double(control_, protocol::RAISE_NOTIFICATION_RECEIVED, ""), 1);
  ASSERT_NO_FATAL_FAILURE(wait_for_trace("attention asked"));
  ASSERT_NO_FATAL_FAILURE(bring_to_front(window_));
  ASSERT_NO_FATAL_FAILURE(wait_for_trace("attention no longer asked"));
  DestroyWindow(cover);
  // The notification in front asked nothing: one request, the one behind the cover.
  EXPECT_EQ(taskbar_lines(),
            (std::vector<std::string>{"attention asked", "attention no longer asked"}));
}

}  // namespace
}  // namespace tavelmir::test
