// A failed WebView2 process under the running program, raised through the loader double:
// the page's render process brings the page back, the browser process a new web view in the
// same window, and repeated failures the shell's own page with its link back. Failures
// WebView2 recovers from by itself change nothing. A reload key on a page that stopped
// answering loads it again in a new web view, and that is no crash.
#include <algorithm>

#include "shell_fixture.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

constexpr int BROWSER_PROCESS_EXITED = 0;
constexpr int RENDER_PROCESS_EXITED = 1;
constexpr int RENDER_PROCESS_UNRESPONSIVE = 2;
constexpr int FRAME_RENDER_PROCESS_EXITED = 3;
constexpr int GPU_PROCESS_EXITED = 6;

class CrashedPage : public ShellTest {
 protected:
  // The page goes to `url` as a navigation of its own would.
  void page_goes_to(const std::string& url) {
    ASSERT_EQ(send_to_double(control_, protocol::RAISE_NAVIGATION_STARTING, url), 0) << url;
  }
  // A process fails as WebView2 reports it: the sequence of its row in
  // docs/webview2-events.md (an unresponsive page is reported twice), whose end is waited
  // for; a kind without a row (the GPU process) as its single event.
  void fail(int kind) {
    static constexpr const char* SEQUENCES[] = {"browser-process-exited", "render-process-exited",
                                                "render-process-unresponsive",
                                                "frame-render-process-exited"};
    if (kind < 0 || kind > FRAME_RENDER_PROCESS_EXITED) {
      ASSERT_EQ(send_to_double(control_, protocol::RAISE_PROCESS_FAILED, std::to_string(kind)), 1)
          << "nobody listens for failed processes (kind " << kind << ")";
      return;
    }
    const std::string end = protocol::LOG_SEQUENCE_END + std::string(SEQUENCES[kind]);
    const std::size_t ended = count(end);
    ASSERT_EQ(send_to_double(control_, protocol::RAISE_SEQUENCE, SEQUENCES[kind]), 1);
    ASSERT_TRUE(eventually([&] { return count(end) > ended; }, 30s)) << "no " << end;
    ASSERT_EQ(count(protocol::LOG_PROCESS_FAILED + std::to_string(kind)),
              (ended + 1) * (kind == RENDER_PROCESS_UNRESPONSIVE ? 2 : 1))
        << "nobody listens for failed processes (kind " << kind << ")";
  }
  // Waits until the log holds `line` `times` times.
  bool logged(const std::string& line, std::size_t times = 1) const {
    return eventually([&] { return count(line) >= times; }, 30s);
  }

  // A key goes down in the page with `modifiers` ("ctrl shift") held: whether the shell took
  // it from WebView2.
  LRESULT press(UINT key, const std::string& modifiers = "") {
    return send_to_double(control_, protocol::RAISE_ACCELERATOR_KEY_PRESSED,
                          std::to_string(key) + " " + modifiers);
  }

  void assert_window_stays() {
    EXPECT_TRUE(IsWindow(window_));
    EXPECT_EQ(shell_->wait_for_exit(0ms), std::nullopt) << "the shell keeps running";
  }
};

TEST_F(CrashedPage, AnEndedRenderProcessLoadsThePageShownAgain) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::string page = service("/story/5?from=crash");
  page_goes_to(page);
  fail(RENDER_PROCESS_EXITED);
  EXPECT_TRUE(logged(protocol::LOG_NAVIGATE + page)) << "the page is not loaded again";
  EXPECT_EQ(count_starting(protocol::LOG_CREATE_CONTROLLER), 1u) << "the web view stays";
  assert_window_stays();
}

TEST_F(CrashedPage, APageOfAnotherHostGivesWayToTheStartPage) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::string sign_in = "https://" + std::string(build::GOOGLE_SIGNIN_HOST) + "/signin";
  page_goes_to(sign_in);
  fail(RENDER_PROCESS_EXITED);
  EXPECT_TRUE(logged(protocol::LOG_NAVIGATE + start_url(), 2));
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + sign_in), 0u);
}

TEST_F(CrashedPage, AnEndedBrowserProcessGetsANewWebViewInTheSameWindow) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  fail(BROWSER_PROCESS_EXITED);
  ASSERT_TRUE(eventually([&] { return count_starting(protocol::LOG_CREATE_CONTROLLER) == 2; }, 30s))
      << "no second controller";
  EXPECT_TRUE(logged(protocol::LOG_NAVIGATE + start_url(), 2)) << "the new web view loads nothing";
  EXPECT_EQ(wait_for_window(shell_->id(), L"Tavelmir", 1s), window_) << "the same window";
  // The new web view is the one that answers: its page's navigations reach the hooks.
  // (A navigation it refuses without handing it to Windows: nothing opens outside.)
  EXPECT_EQ(send_to_double(control_, protocol::RAISE_NAVIGATION_STARTING, "data:text/html,x"), 1);
  assert_window_stays();
}

TEST_F(CrashedPage, RepeatedFailuresShowTheOwnPageWhoseLinkLeadsBack) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  for (int failure = 1; failure < 3; ++failure) {
    fail(RENDER_PROCESS_EXITED);
    ASSERT_TRUE(logged(protocol::LOG_NAVIGATE + start_url(), 1 + failure)) << failure;
  }
  fail(RENDER_PROCESS_EXITED);
  ASSERT_TRUE(
      eventually([&] { return count_starting(protocol::LOG_NAVIGATE_TO_STRING) == 1; }, 30s))
      << "the own page is not shown";
  // Its one link leads to the service; WebView2 reports the page as a data: URL, and the
  // shell lets its own page through.
  const auto lines = read_lines(log_);
  const auto own = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(protocol::LOG_NAVIGATE_TO_STRING);
  });
  ASSERT_NE(own, lines.end());
  EXPECT_NE(own->find("href=\"" + start_url() + "\""), std::string::npos) << *own;
  EXPECT_TRUE(eventually(
      [&] {
        const auto now = read_lines(log_);
        return std::any_of(now.begin(), now.end(), [](const std::string& line) {
          return line.starts_with(std::string(protocol::LOG_NAVIGATION_STARTING) + "data:") &&
                 line.ends_with(" cancel=0");
        });
      },
      30s))
      << "the own page's navigation was cancelled";
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + start_url()), 3u) << "no reload after the third";
  // Following the link is a navigation to the service, which the policy lets through.
  EXPECT_EQ(send_to_double(control_, protocol::RAISE_NAVIGATION_STARTING, start_url()), 0);
  assert_window_stays();
}

TEST_F(CrashedPage, AReloadKeyOnAStuckPageLoadsItInANewWebViewAndIsNoCrash) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::string page = service("/story/5?from=stuck");
  page_goes_to(page);
  // More reloads than the crashed page's limit, each key of the table once.
  const struct {
    UINT key;
    std::string modifiers;
  } keys[] = {{VK_F5, ""}, {'R', "ctrl"}, {VK_F5, "shift"}, {'R', "ctrl shift"}};
  std::size_t controllers = 1;
  for (const auto& key : keys) {
    fail(RENDER_PROCESS_UNRESPONSIVE);
    ASSERT_EQ(press(key.key, key.modifiers), 1) << key.key << " " << key.modifiers;
    ++controllers;
    ASSERT_TRUE(eventually(
        [&] { return count_starting(protocol::LOG_CREATE_CONTROLLER) == controllers; }, 30s))
        << "no new web view for " << key.key << " " << key.modifiers;
    EXPECT_TRUE(logged(protocol::LOG_NAVIGATE + page, controllers - 1)) << "the page again";
  }
  EXPECT_EQ(count_starting(protocol::LOG_NAVIGATE_TO_STRING), 0u) << "the own page shows";
  // A crash after them is still the first: the page comes back.
  fail(RENDER_PROCESS_EXITED);
  EXPECT_TRUE(logged(protocol::LOG_NAVIGATE + page, controllers));
  EXPECT_EQ(count_starting(protocol::LOG_NAVIGATE_TO_STRING), 0u);
  EXPECT_EQ(wait_for_window(shell_->id(), L"Tavelmir", 1s), window_) << "the same window";
  assert_window_stays();
}

TEST_F(CrashedPage, KeysOnAnsweringPagesAndOtherKeysAreLeftToWebView2) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  // An answering page: WebView2 reloads it itself.
  EXPECT_EQ(press(VK_F5), 0);
  EXPECT_EQ(press('R', "ctrl"), 0);
  // A stuck page: only the reload keys are the shell's.
  fail(RENDER_PROCESS_UNRESPONSIVE);
  EXPECT_EQ(press('F', "ctrl"), 0);
  EXPECT_EQ(press(VK_LEFT, "alt"), 0);
  EXPECT_EQ(press('R', "ctrl alt"), 0);
  EXPECT_EQ(press('R'), 0);
  // A key the shell takes is the barrier: the window acts on taken keys in order, so once
  // this one's new web view has loaded the page, one a key above took would have come first.
  EXPECT_EQ(press(VK_F5), 1);
  ASSERT_TRUE(logged(protocol::LOG_NAVIGATE + start_url(), 2));
  EXPECT_EQ(count_starting(protocol::LOG_CREATE_CONTROLLER), 2u);
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + start_url()), 2u);
  assert_window_stays();
}

TEST_F(CrashedPage, FailuresWebView2RecoversFromChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  for (const int kind :
       {FRAME_RENDER_PROCESS_EXITED, GPU_PROCESS_EXITED, RENDER_PROCESS_UNRESPONSIVE}) {
    fail(kind);
  }
  // A render process failure after them is still the first: the page comes back. The
  // window handles failures in the order they came, so once this one's load is there, the
  // earlier ones have been handled.
  fail(RENDER_PROCESS_EXITED);
  ASSERT_TRUE(logged(protocol::LOG_NAVIGATE + start_url(), 2));
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + start_url()), 2u);
  EXPECT_EQ(count_starting(protocol::LOG_NAVIGATE_TO_STRING), 0u);
  EXPECT_EQ(count_starting(protocol::LOG_CREATE_CONTROLLER), 1u);
}

}  // namespace
}  // namespace tavelmir::test
