// A service page that cannot be reached, under the running program: the loader double fails
// main-frame navigations with a WebErrorStatus. The shell shows its own page naming the
// cause, with a Retry link to the page that failed, and loads that page again by itself: on
// its timer, and at once on a connectivity change or a resume from suspend. What WebView2
// ends the same way without a failure (a download, an answer without content, a cancelled
// navigation) leaves the page in place.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/win32/network_monitor.h"
#include "shell_fixture.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

constexpr int UNKNOWN = 0;  // WebView2's status for an HTTP error page, among others
constexpr int CERTIFICATE_EXPIRED = 2;
constexpr int CERTIFICATE_IS_INVALID = 5;
constexpr int TIMEOUT = 7;
constexpr int INVALID_SERVER_RESPONSE = 8;
constexpr int CONNECTION_ABORTED = 9;
constexpr int DISCONNECTED = 11;
constexpr int CANNOT_CONNECT = 12;
constexpr int HOST_NAME_NOT_RESOLVED = 13;
constexpr int OPERATION_CANCELED = 14;
constexpr int PROXY_AUTHENTICATION_REQUIRED = 18;

class OfflinePage : public ShellTest {
 protected:
  std::vector<std::string> lines_starting(std::string_view prefix) const {
    auto lines = read_lines(log_);
    std::erase_if(lines, [&](const std::string& line) { return !line.starts_with(prefix); });
    return lines;
  }
  // The main frame's navigation to `url` has started `times` times (the double raises it
  // after Navigate, from the loop).
  bool started(const std::string& url, std::size_t times = 1) const {
    return eventually(
        [&] { return count(protocol::LOG_NAVIGATION_STARTING + url + " cancel=0") >= times; }, 30s);
  }
  bool navigated(const std::string& url, std::size_t times,
                 std::chrono::milliseconds timeout = 30s) const {
    return eventually([&] { return count(protocol::LOG_NAVIGATE + url) >= times; }, timeout);
  }
  std::vector<std::string> own_pages() const {
    return lines_starting(protocol::LOG_NAVIGATE_TO_STRING);
  }
  // Waits for own page number `number` and returns it.
  std::string own_page(std::size_t number) const {
    if (!eventually([&] { return own_pages().size() >= number; }, 30s)) return {};
    return own_pages()[number - 1];
  }

  void page_goes_to(const std::string& url) {
    ASSERT_EQ(send_to_double(control_, protocol::RAISE_NAVIGATION_STARTING, url), 0) << url;
  }
  std::intptr_t send(protocol::Request request, const std::string& payload) {
    return send_to_double(control_, request, payload);
  }
  // The index of the first log line `line`, or none.
  std::optional<std::size_t> line_number(const std::string& line) const {
    const auto lines = read_lines(log_);
    const auto found = std::find(lines.begin(), lines.end(), line);
    if (found == lines.end()) return std::nullopt;
    return static_cast<std::size_t>(found - lines.begin());
  }
  // The navigation under way ends with `outcome` ("ok", "STATUS" or "STATUS HTTP"), as
  // WebView2 ends it: the rest of its sequence in docs/webview2-events.md where the table
  // has one (a load, an HTTP error page, a failure before any answer), waiting for its end;
  // else its NavigationCompleted alone.
  void complete(std::string_view outcome) {
    const std::string text(outcome);
    const std::size_t space = text.find(' ');
    const int status = std::atoi(text.c_str());
    const int http = space == std::string::npos ? 0 : std::atoi(text.c_str() + space + 1);
    std::string sequence;
    if (text == "ok") {
      sequence = "loaded";
    } else if (space == std::string::npos && status != OPERATION_CANCELED) {
      sequence = "failed " + text;
    } else if (status == UNKNOWN && http >= 400) {
      sequence = "loaded " + std::to_string(http);
    }
    if (sequence.empty()) {
      ASSERT_EQ(send_to_double(control_, protocol::RAISE_NAVIGATION_COMPLETED, outcome), 1)
          << "nobody listens for completed navigations";
      return;
    }
    const std::string end = protocol::LOG_SEQUENCE_END + sequence.substr(0, sequence.find(' '));
    const std::size_t ended = count(end);
    ASSERT_EQ(send_to_double(control_, protocol::RAISE_SEQUENCE, sequence), 1) << sequence;
    ASSERT_TRUE(eventually([&] { return count(end) > ended; }, 30s)) << "no " << end;
  }
};

// A failed navigation's outcome for the double: the status, and the HTTP status of a
// response where there was one.
std::string failed(int status, int http_status = 0) {
  return http_status == 0 ? std::to_string(status)
                          : std::to_string(status) + " " + std::to_string(http_status);
}

TEST_F(OfflinePage, AFailureBeforeAResponseShowsTheOwnPageNamingItsCause) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  const struct {
    std::string outcome;
    std::string words;  // in the own page; empty: no own page, the service's answer stands
  } cases[] = {
      {failed(CANNOT_CONNECT), "The service is not answering."},
      {failed(TIMEOUT), "The service is not answering."},
      // A connection dropped before any answer, with no download after it.
      {failed(CONNECTION_ABORTED), "The service is not answering."},
      {failed(HOST_NAME_NOT_RESOLVED), "not connected to a network"},
      {failed(DISCONNECTED), "not connected to a network"},
      {failed(CERTIFICATE_IS_INVALID), "certificate"},
      {failed(CERTIFICATE_EXPIRED), "certificate"},
      {failed(PROXY_AUTHENTICATION_REQUIRED), "proxy"},
      {failed(UNKNOWN, 404), ""},
      {failed(UNKNOWN), ""},
      {failed(INVALID_SERVER_RESPONSE), ""},
      {failed(OPERATION_CANCELED), ""},
      // A page stopped (window.stop()) after its response arrived.
      {failed(CONNECTION_ABORTED, 200), ""},
  };
  int number = 0;
  std::vector<std::string> answered;
  for (const auto& c : cases) {
    const std::string url = service("/story/" + std::to_string(++number));
    page_goes_to(url);
    const std::size_t shown = own_pages().size();
    complete(c.outcome);
    if (c.words.empty()) {
      // The verdict is made as the navigation ends: an own page would be asked for by now.
      EXPECT_EQ(own_pages().size(), shown) << c.outcome;
      answered.push_back(url);
      continue;
    }
    const std::string page = own_page(shown + 1);
    EXPECT_NE(page.find(c.words), std::string::npos) << c.outcome << ": " << page;
    EXPECT_NE(page.find("href=\"" + url + "\">Retry</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("Tavelmir cannot be reached"), std::string::npos) << page;
    // The own page goes ahead; the timer then loads the page that failed, which loads.
    EXPECT_TRUE(started("data:text/html;charset=utf-8;base64,PCFET0NUWVBFPg==", shown + 1));
    ASSERT_TRUE(navigated(url, 1)) << c.outcome << ": no retry";
    ASSERT_TRUE(started(url, 2));
    complete("ok");
  }
  // The barrier: one more failure, whose retry comes after any the answers could have set
  // off. Only a failure is retried, and each showed its own page first: the next own page
  // must be the barrier's, and no answered page is loaded again.
  const std::size_t shown = own_pages().size();
  const std::string barrier = service("/barrier");
  page_goes_to(barrier);
  complete(failed(CANNOT_CONNECT));
  EXPECT_NE(own_page(shown + 1).find("href=\"" + barrier + "\">Retry</a>"), std::string::npos);
  ASSERT_TRUE(navigated(barrier, 1)) << "no retry of the barrier";
  for (const auto& url : answered) {
    EXPECT_EQ(count(protocol::LOG_NAVIGATE + url), 0u) << url << ": an answer was retried";
  }
  EXPECT_EQ(shell_->wait_for_exit(0ms), std::nullopt) << "the shell keeps running";
}

// WebView2 ends these main-frame navigations with IsSuccess FALSE too, in the order the
// double replays: none of them means the service is out of reach.
TEST_F(OfflinePage, ADownloadAnAnswerWithoutContentOrAStoppedLoadKeepsThePage) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  complete("ok");
  const struct {
    const char* what;
    protocol::Request request;
    std::string payload;
    std::string url;
    std::string last_event;  // the sequence's last line in the double's log
  } cases[] = {
      {"a download", protocol::RAISE_MAIN_FRAME_DOWNLOAD, service("/files/report.pdf"),
       service("/files/report.pdf"),
       protocol::LOG_DOWNLOAD_STARTING + service("/files/report.pdf") + " cancel=0 handled=0"},
      {"a 204", protocol::RAISE_NO_CONTENT_ANSWER, "204 " + service("/like"), service("/like"),
       protocol::LOG_NAVIGATION_COMPLETED + failed(CONNECTION_ABORTED) + " http=204 id=3"},
      {"a 205", protocol::RAISE_NO_CONTENT_ANSWER, "205 " + service("/form"), service("/form"),
       protocol::LOG_NAVIGATION_COMPLETED + failed(CONNECTION_ABORTED) + " http=205 id=4"},
      {"a stopped load", protocol::RAISE_CANCELLED_NAVIGATION, service("/slow"), service("/slow"),
       protocol::LOG_NAVIGATION_COMPLETED + failed(OPERATION_CANCELED) + " http=0 id=5"},
  };
  for (const auto& c : cases) {
    // 0: the navigation went ahead; 1: the cancelled one's events were all raised.
    const LRESULT answer = c.request == protocol::RAISE_CANCELLED_NAVIGATION ? 1 : 0;
    ASSERT_EQ(send(c.request, c.payload), answer) << c.what;
    ASSERT_TRUE(eventually([&] { return line_number(c.last_event).has_value(); }, 30s))
        << c.what << ": no '" << c.last_event << "'";
    // Longer than the wait for a download and the first retry's delay together.
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(own_pages().empty()) << c.what << " showed the own page";
    EXPECT_EQ(count(protocol::LOG_NAVIGATE + c.url), 0u) << c.what << " was loaded again";
  }
  // The download's events came in the runtime's order, and the shell left the download to
  // WebView2's own handling (cancel=0 handled=0 above).
  const std::string download = service("/files/report.pdf");
  const auto starting = line_number(protocol::LOG_NAVIGATION_STARTING + download + " cancel=0");
  const auto completed =
      line_number(protocol::LOG_NAVIGATION_COMPLETED + failed(CONNECTION_ABORTED) + " http=0 id=2");
  const auto downloading = line_number(cases[0].last_event);
  ASSERT_TRUE(starting && completed && downloading);
  EXPECT_LT(*starting, *completed);
  EXPECT_LT(*completed, *downloading);
  EXPECT_EQ(shell_->wait_for_exit(0ms), std::nullopt) << "the shell keeps running";
}

// A runtime may raise DownloadStarting before NavigationCompleted as well: not the order
// docs/webview2-events.md documents, so raised as single events, without an error page.
TEST_F(OfflinePage, ADownloadBeforeItsNavigationEndsKeepsThePageToo) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  complete("ok");
  const std::string url = service("/files/export.csv");
  page_goes_to(url);
  ASSERT_EQ(send(protocol::RAISE_DOWNLOAD_STARTING, url), 0);
  ASSERT_EQ(send(protocol::RAISE_NAVIGATION_COMPLETED, failed(CONNECTION_ABORTED)), 1);
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(own_pages().empty());
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + url), 0u);
}

// The end of a navigation the next one replaced (OPERATION_CANCELED, after the next one's
// NavigationStarting) leaves the outcome to the next one.
TEST_F(OfflinePage, TheNavigationThatReplacedAnotherDecides) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  complete("ok");
  const std::string first = service("/story/1");
  const std::string next = service("/story/2");
  ASSERT_EQ(send(protocol::RAISE_CANCELLED_NAVIGATION, first + "\n" + next), 1);
  complete(failed(CANNOT_CONNECT));
  EXPECT_NE(own_page(1).find("href=\"" + next + "\">Retry</a>"), std::string::npos);
  ASSERT_TRUE(navigated(next, 1)) << "no retry of the page that failed";
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + first), 0u);
}

TEST_F(OfflinePage, TheTimerRetriesTheLastPageThatFailedUntilItLoads) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  complete(std::to_string(CANNOT_CONNECT));
  EXPECT_NE(own_page(1).find("href=\"" + start_url() + "\""), std::string::npos);
  ASSERT_TRUE(navigated(start_url(), 2)) << "no retry on the timer";
  ASSERT_TRUE(started(start_url(), 2));
  // A page asked for meanwhile (a deep link) fails as well: it is the one to come back to.
  const std::string story = service("/story/42");
  page_goes_to(story);
  complete(std::to_string(HOST_NAME_NOT_RESOLVED));
  EXPECT_NE(own_page(2).find("href=\"" + story + "\""), std::string::npos);
  ASSERT_TRUE(navigated(story, 1));
  ASSERT_TRUE(started(story, 2));
  complete("ok");
  std::this_thread::sleep_for(2500ms);  // longer than the next retry's delay
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + story), 1u) << "no retry once the page loaded";
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + start_url()), 2u);
  EXPECT_EQ(own_pages().size(), 2u);
}

TEST_F(OfflinePage, AConnectivityChangeOrAResumeRetriesAtOnceButNotForACertificate) {
  ASSERT_NO_FATAL_FAILURE(start_shell());
  // Three retries of the timer, 1, 2 and 4 s apart: the next one is 8 s away.
  complete(std::to_string(CANNOT_CONNECT));
  for (std::size_t retry = 2; retry <= 4; ++retry) {
    ASSERT_TRUE(navigated(start_url(), retry)) << retry;
    ASSERT_TRUE(started(start_url(), retry));
    complete(std::to_string(CANNOT_CONNECT));
  }
  const struct {
    const char* what;
    UINT message;
    WPARAM wparam;
  } events[] = {
      {"a connectivity change", platform::win32::NETWORK_CHANGED_MESSAGE, 0},
      {"a resume from suspend", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC},
  };
  std::size_t loads = 4;
  for (const auto& event : events) {
    ASSERT_TRUE(PostMessageW(window_, event.message, event.wparam, 0));
    // Well before the timer's 8 s.
    ASSERT_TRUE(navigated(start_url(), ++loads, 4s)) << event.what << " retried nothing";
    ASSERT_TRUE(started(start_url(), loads));
    complete(std::to_string(CANNOT_CONNECT));
  }
  // A certificate waits for the timer, whatever the network does.
  ASSERT_TRUE(navigated(start_url(), ++loads)) << "the timer's retry";
  ASSERT_TRUE(started(start_url(), loads));
  complete(std::to_string(CERTIFICATE_IS_INVALID));
  for (const auto& event : events)
    ASSERT_TRUE(PostMessageW(window_, event.message, event.wparam, 0));
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(count(protocol::LOG_NAVIGATE + start_url()), loads) << "a certificate retried early";
  EXPECT_EQ(shell_->wait_for_exit(0ms), std::nullopt) << "the shell keeps running";
}

}  // namespace
}  // namespace tavelmir::test
