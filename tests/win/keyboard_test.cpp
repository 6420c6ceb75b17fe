// The keyboard in the running program, through the WebView2 loader double: the window's own
// keys (Alt+F4, Alt+Space, F6) never reach the page, which could swallow them, while the
// page's and WebView2's keys stay theirs; Tab past the page's edge (MoveFocusRequested) and
// F6 take the keyboard out of the page to the window, and Tab or F6 there back in.
#include <algorithm>

#include "shell_fixture.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

constexpr int REASON_PROGRAMMATIC = 0;
constexpr int REASON_NEXT = 1;
constexpr int REASON_PREVIOUS = 2;

class Keyboard : public ShellTest {
 protected:
  // A key goes down in the page with `modifiers` ("ctrl shift alt") held: whether the shell
  // took it from WebView2 and the page.
  LRESULT press(UINT key, const std::string& modifiers = "") {
    return send_to_double(control_, protocol::RAISE_ACCELERATOR_KEY_PRESSED,
                          std::to_string(key) + " " + modifiers);
  }
  LRESULT tab_past_the_edge(int reason) {
    return send_to_double(control_, protocol::RAISE_MOVE_FOCUS_REQUESTED, std::to_string(reason));
  }
  std::size_t move_focus_calls(int reason) const {
    const auto lines = read_lines(log_);
    return static_cast<std::size_t>(
        std::ranges::count(lines, std::string(protocol::LOG_MOVE_FOCUS) + std::to_string(reason)));
  }
  // How far in from the window's edges the page is now (the last put_Bounds's left).
  int page_margin() const {
    const auto lines = read_lines(log_);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->starts_with("put_Bounds ")) return std::stoi(line->substr(11));
    }
    return -1;
  }
  // Where the window's thread has the keyboard.
  HWND keyboard_focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info)) return nullptr;
    return info.hwndFocus;
  }
  bool keyboard_on_frame() const {
    return eventually([&] { return keyboard_focus() == window_; }, 20s);
  }
  // The window menu, open, of the shell's process.
  HWND window_menu() const {
    HWND found = nullptr;
    eventually(
        [&] {
          const auto menus = visible_windows_of_class(shell_->id(), L"#32768");
          found = menus.empty() ? nullptr : menus.front();
          return found != nullptr;
        },
        20s);
    return found;
  }
};

TEST_F(Keyboard, TheWindowsOwnKeysAreTakenFromThePageAndTheOthersLeftToIt) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const struct {
    const char* name;
    UINT key;
    const char* modifiers;
    LRESULT taken;
  } cases[] = {
      {"F6", VK_F6, "", 1},
      {"Shift+F6", VK_F6, "shift", 1},
      // WebView2's own: find, find next, back, caret browsing, and the page's.
      {"Ctrl+F", 'F', "ctrl", 0},
      {"F3", VK_F3, "", 0},
      {"Alt+Left", VK_LEFT, "alt", 0},
      {"F7", VK_F7, "", 0},
      {"F5 on a page that answers", VK_F5, "", 0},
      {"F4", VK_F4, "", 0},
      {"Ctrl+F4", VK_F4, "ctrl", 0},
      {"Space", VK_SPACE, "", 0},
      {"Ctrl+Space", VK_SPACE, "ctrl", 0},
      {"Tab", VK_TAB, "", 0},
      {"Ctrl+Alt+F6", VK_F6, "ctrl alt", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(press(c.key, c.modifiers), c.taken) << c.name;
  }
  EXPECT_EQ(shell_->wait_for_exit(0ms), std::nullopt) << "the shell keeps running";
}

TEST_F(Keyboard, AltF4InThePageClosesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  EXPECT_EQ(press(VK_F4, "alt"), 1) << "the page could swallow Alt+F4";
  EXPECT_EQ(shell_->wait_for_exit(30s), 0) << "the window did not close";
}

TEST_F(Keyboard, AltSpaceInThePageOpensTheWindowMenu) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  EXPECT_EQ(press(VK_SPACE, "alt"), 1) << "the page could swallow Alt+Space";
  const HWND menu = window_menu();
  ASSERT_NE(menu, nullptr) << "no window menu opened";
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(Keyboard, TabPastThePagesEdgeTakesTheKeyboardToTheWindowAndTabBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  // Past the last element: the window's frame has the keyboard, not the page's start.
  EXPECT_EQ(tab_past_the_edge(REASON_NEXT), 1) << "the page would keep the keyboard";
  ASSERT_TRUE(keyboard_on_frame()) << "the keyboard is at " << keyboard_focus();
  // The page leaves room for the frame's focus ring around it.
  EXPECT_TRUE(eventually([&] { return page_margin() > 0; }, 20s)) << "no focus ring";
  const std::size_t into_start = move_focus_calls(REASON_NEXT);
  PostMessageW(window_, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(eventually([&] { return move_focus_calls(REASON_NEXT) > into_start; }, 20s))
      << "Tab on the frame does not go back to the page's first element";
  EXPECT_TRUE(eventually([&] { return page_margin() == 0; }, 20s)) << "the ring stays";

  // Before the first element, then F6: back where the page had it.
  EXPECT_EQ(tab_past_the_edge(REASON_PREVIOUS), 1);
  ASSERT_TRUE(keyboard_on_frame());
  const std::size_t back = move_focus_calls(REASON_PROGRAMMATIC);
  PostMessageW(window_, WM_KEYDOWN, VK_F6, 0);
  EXPECT_TRUE(eventually([&] { return move_focus_calls(REASON_PROGRAMMATIC) > back; }, 20s))
      << "F6 on the frame does not give the page the keyboard";

  // F6 in the page leaves it the same way.
  EXPECT_EQ(press(VK_F6), 1);
  EXPECT_TRUE(keyboard_on_frame());
  // A move the program asked for itself is no Tab: left to WebView2.
  EXPECT_EQ(tab_past_the_edge(REASON_PROGRAMMATIC), 0);
}

}  // namespace
}  // namespace tavelmir::test
