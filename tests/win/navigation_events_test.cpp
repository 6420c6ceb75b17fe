// Navigation and new-window events raised in the running program through the WebView2
// loader double, and what the shell answered. Add a row for every behaviour of the
// navigation hooks; the answers are the double's: a navigation is cancelled (1) or allowed
// (0), a new-window request is handled (1: no window opens in the shell) or not (0).
#include "shell_fixture.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

struct EventCase {
  const char* name;
  protocol::Request request;
  std::string uri;
  LRESULT answer;
};

std::string service(std::string_view path) {
  return std::string(build::SERVICE_ORIGIN) + std::string(path);
}

// Rows whose URL the policy hands to the system's browser are left to tests that can
// observe the external opener; every row here opens nothing outside the shell.
const EventCase EVENT_CASES[] = {
    {"ServicePageIsAllowed", protocol::RAISE_NAVIGATION_STARTING, service("/story/42?x=1#top"), 0},
    {"AboutBlankIsAllowed", protocol::RAISE_NAVIGATION_STARTING, "about:blank", 0},
    {"UnparsableUriIsCancelled", protocol::RAISE_NAVIGATION_STARTING, "https://exa mple.com/", 1},
    {"OwnSchemeInsideThePageIsCancelled", protocol::RAISE_NAVIGATION_STARTING,
     "tavelmir://open/story?id=42", 1},
    {"DataUrlIsCancelled", protocol::RAISE_NAVIGATION_STARTING, "data:text/html,hello", 1},
    {"FileUrlIsCancelled", protocol::RAISE_NAVIGATION_STARTING, "file:///C:/Windows/win.ini", 1},
    {"NewWindowForAboutBlankOpensNothing", protocol::RAISE_NEW_WINDOW_REQUESTED, "about:blank", 1},
    {"NewWindowForOwnSchemeOpensNothing", protocol::RAISE_NEW_WINDOW_REQUESTED,
     "tavelmir://open/story?id=42", 1},
    {"UnparsableNewWindowOpensNothing", protocol::RAISE_NEW_WINDOW_REQUESTED, "http://[::1", 1},
};

class NavigationEvents : public ShellTest {};

TEST_F(NavigationEvents, AreAnsweredByTheHooks) {
  start();
  wait_for_start_page();
  HWND control = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
  ASSERT_NE(control, nullptr) << "the double's control window is missing";
  for (const EventCase& event : EVENT_CASES) {
    EXPECT_EQ(send_to_double(control, event.request, event.uri), event.answer)
        << event.name << ": " << event.uri;
  }
  // Every answer is in the log as well, in order.
  const auto lines = read_lines(log_);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "navigation-starting " + service("/story/42?x=1#top") + " cancel=0"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "new-window-requested about:blank handled=1"),
            lines.end());
}

}  // namespace
}  // namespace tavelmir::test
