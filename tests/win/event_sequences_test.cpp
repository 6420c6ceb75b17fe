// The running program on WebView2's event sequences as docs/webview2-events.md gives them,
// each replayed whole by the loader double (RAISE_SEQUENCE) rather than as single events.
// The end of a sequence is in the double's log; a negative check then causes an event that
// must come after anything the sequence could have set off, and waits for that instead of
// waiting a while.
#include <algorithm>

#include "shell_fixture.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

constexpr int CANNOT_CONNECT = 12;

class EventSequences : public ShellTest {
 protected:
  void SetUp() override {
    handlers_.emplace(folder_.path(), std::vector<std::wstring>{L"https", L"http"});
  }
  void TearDown() override {
    shell_.reset();  // the shell ends before its handlers are unregistered
    handlers_.reset();
  }

  std::vector<std::string> lines_starting(std::string_view prefix) const {
    auto lines = read_lines(log_);
    std::erase_if(lines, [&](const std::string& line) { return !line.starts_with(prefix); });
    return lines;
  }
  std::vector<std::string> own_pages() const {
    return lines_starting(protocol::LOG_NAVIGATE_TO_STRING);
  }

  // Replays a sequence and waits for its end.
  void replay(const std::string& sequence) {
    const std::string end = protocol::LOG_SEQUENCE_END + sequence.substr(0, sequence.find(' '));
    const std::size_t ended = count(end);
    ASSERT_EQ(send_to_double(control_, protocol::RAISE_SEQUENCE, sequence), 1) << sequence;
    ASSERT_TRUE(eventually([&] { return count(end) > ended; }, 30s)) << "no end of " << sequence;
  }

  // The barrier of the load rows: a service page that cannot be reached. Its own page must
  // be the first one, naming it, so nothing before it showed one.
  void expect_first_own_page_for(const std::string& url) {
    ASSERT_NO_FATAL_FAILURE(replay("unreachable " + std::to_string(CANNOT_CONNECT) + " " + url));
    ASSERT_TRUE(eventually([&] { return !own_pages().empty(); }, 30s)) << "no own page";
    const auto pages = own_pages();
    EXPECT_NE(pages.front().find("href=\"" + url + "\">Retry</a>"), std::string::npos)
        << pages.front();
  }

  std::vector<std::string> opened_until_barrier() {
    return opened_before_barrier(control_, *handlers_);
  }

  std::optional<RecordingHandlers> handlers_;
};

// The rows in which the service answered, however the navigation ended: no own page, no
// retry, nothing handed out.
TEST_F(EventSequences, TheServicesAnswersNeedNoRecovery) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  ASSERT_NO_FATAL_FAILURE(replay("loaded"));  // normal-load, after Navigate
  const std::vector<std::string> rows = {
      "load " + service("/story/1"),                                  // normal-load
      "redirect " + service("/old") + " " + service("/new"),          // redirect
      "http-error 404 " + service("/missing"),                        // http-error-page
      "http-error 503 " + service("/busy"),                           // http-error-page
      "no-content 204 " + service("/like"),                           // no-content-204
      "no-content 205 " + service("/form"),                           // no-content-205
      "stopped " + service("/slow"),                                  // stopped
      "replaced " + service("/story/2") + " " + service("/story/3"),  // replaced
      "same-document " + service("/story/3#comments"),                // same-document
      "frame-load https://payments.example/form",                     // frame-load
  };
  for (const auto& row : rows) ASSERT_NO_FATAL_FAILURE(replay(row));
  ASSERT_NO_FATAL_FAILURE(expect_first_own_page_for(service("/barrier")));
  EXPECT_TRUE(opened_until_barrier().empty());
  for (const char* path : {"/story/1", "/new", "/missing", "/busy", "/like", "/story/3"}) {
    EXPECT_EQ(count(protocol::LOG_NAVIGATE + service(path)), 0u) << path << " was loaded again";
  }
}

// policy-refused: a navigation the shell cancels completes as cancelled and leaves the load
// under way alone, whose failure then brings the own page.
TEST_F(EventSequences, ARefusedNavigationLeavesTheLoadUnderWayToDecide) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const std::string outside = "https://elsewhere.example/article";
  ASSERT_NO_FATAL_FAILURE(replay("load " + outside));
  EXPECT_TRUE(has_line(log_, std::string(protocol::LOG_EVENT) + "NavigationStarting " + outside +
                                 " id=2 redirected=0 cancel=1"));
  ASSERT_NO_FATAL_FAILURE(replay("failed " + std::to_string(CANNOT_CONNECT)));
  ASSERT_TRUE(eventually([&] { return !own_pages().empty(); }, 30s))
      << "the start page's failure went unnoticed";
  EXPECT_NE(own_pages().front().find("href=\"" + start_url() + "\">Retry</a>"), std::string::npos);
  EXPECT_EQ(opened_until_barrier(), std::vector<std::string>{outside});
}

// redirect-refused: the service redirects off itself; the target goes to the default
// handler, the page shown stays, and nothing is retried.
TEST_F(EventSequences, ARedirectOffTheServiceIsHandedOutAndIsNoFailure) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  ASSERT_NO_FATAL_FAILURE(replay("loaded"));
  const std::string landing = "https://elsewhere.example/landing";
  ASSERT_NO_FATAL_FAILURE(replay("redirect " + service("/out") + " " + landing));
  EXPECT_TRUE(has_line(log_, std::string(protocol::LOG_EVENT) +
                                 "NavigationCompleted id=2 success=0 status=14 http=0"));
  EXPECT_EQ(opened_until_barrier(), std::vector<std::string>{landing});
  ASSERT_NO_FATAL_FAILURE(expect_first_own_page_for(service("/barrier")));
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + service("/out")), 0u);
}

// new-window-handled: the shell handles every request; the service's own page and every
// other link go to the default handler, and no popup opens.
TEST_F(EventSequences, NewWindowRequestsAreHandledAndHandedOut) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  ASSERT_NO_FATAL_FAILURE(replay("new-window " + service("/story/7")));
  ASSERT_NO_FATAL_FAILURE(replay("new-window https://example.org/a"));
  EXPECT_TRUE(lines_starting(std::string(protocol::LOG_EVENT) + "PopupOpened").empty());
  EXPECT_EQ(opened_until_barrier(),
            (std::vector<std::string>{"https://example.org/a", service("/story/7")}));
}

// accelerator-key: WebView2 raises the key's release as well; the shell acts on the press
// only. On an answering page neither is the shell's.
TEST_F(EventSequences, AKeysReleaseIsNeverTheShells) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  ASSERT_NO_FATAL_FAILURE(replay("key " + std::to_string(VK_F5)));
  const std::string event = std::string(protocol::LOG_EVENT) + "AcceleratorKeyPressed ";
  EXPECT_EQ(lines_starting(event), (std::vector<std::string>{event + "kind=0 key=116 handled=0",
                                                             event + "kind=1 key=116 handled=0"}));
  // On a stuck page the press is the shell's: one new web view, and the release, which
  // the closed web view no longer raises, adds none.
  ASSERT_NO_FATAL_FAILURE(replay("render-process-unresponsive"));
  ASSERT_NO_FATAL_FAILURE(replay("key " + std::to_string(VK_F5)));
  ASSERT_TRUE(eventually([&] { return count(protocol::LOG_NAVIGATE + start_url()) >= 2; }, 30s));
  // A crash is the barrier: its reload comes after anything the key set off.
  ASSERT_NO_FATAL_FAILURE(replay("render-process-exited"));
  ASSERT_TRUE(eventually([&] { return count(protocol::LOG_NAVIGATE + start_url()) >= 3; }, 30s));
  EXPECT_EQ(lines_starting(protocol::LOG_CREATE_CONTROLLER).size(), 2u);
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + start_url()), 3u);
}

// older-runtime: on the first stable runtime every later interface is refused; the shell
// starts and follows the table's rows with what that runtime has. An HTTP error page then
// comes without its HttpStatusCode, and a download is never heard of, so its dropped
// connection counts as a failure once the shell's wait for a download is over.
TEST_F(EventSequences, TheFirstStableRuntimeRunsTheShellWithoutItsLaterInterfaces) {
  ASSERT_NO_FATAL_FAILURE(start_shell({{protocol::FIRST_RUNTIME_VARIABLE, L"1"}}));
  for (const char* line :
       {"add_DownloadStarting", "add_FrameCreated", "add_LaunchingExternalUriScheme",
        "add_ScreenCaptureStarting", "setting AreBrowserAcceleratorKeysEnabled=1"}) {
    EXPECT_FALSE(has_line(log_, line)) << line << " on a runtime without it";
  }
  EXPECT_TRUE(lines_starting("put_DefaultBackgroundColor").empty());
  ASSERT_NO_FATAL_FAILURE(replay("loaded 404"));
  ASSERT_NO_FATAL_FAILURE(replay("render-process-exited"));
  ASSERT_TRUE(eventually([&] { return count(protocol::LOG_NAVIGATE + start_url()) == 2; }, 30s))
      << "the crashed page was not loaded again";
  ASSERT_NO_FATAL_FAILURE(replay("loaded"));
  EXPECT_TRUE(own_pages().empty()) << "the error page was taken for a failure";
  const std::string file = service("/files/report.pdf");
  ASSERT_NO_FATAL_FAILURE(replay("download " + file));
  ASSERT_TRUE(eventually([&] { return !own_pages().empty(); }, 30s));
  EXPECT_NE(own_pages().front().find("href=\"" + file + "\">Retry</a>"), std::string::npos);
  EXPECT_EQ(opened_until_barrier(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavelmir::test
