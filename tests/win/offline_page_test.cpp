// A service page that cannot be reached, under the running program: the loader double fails
// main-frame navigations with a WebErrorStatus. The shell shows its own page naming the
// cause, with a Retry link to the page that failed, and loads that page again by itself: on
// its timer, and at once on a connectivity change or a resume from suspend.
#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/win32/network_monitor.h"
#include "shell_fixture.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

std::string service(std::string_view path) {
  return std::string(build::SERVICE_ORIGIN) + std::string(path);
}

class OfflinePage : public ShellTest {
 protected:
  void start_shell() {
    start();
    wait_for_start_page();
    control_ = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
    ASSERT_NE(control_, nullptr) << "the double's control window is missing";
    ASSERT_TRUE(started(start_url()));
    window_ = wait_for_window(shell_->id(), L"Tavelmir", STARTUP_TIMEOUT);
    ASSERT_NE(window_, nullptr);
  }

  std::vector<std::string> lines_starting(std::string_view prefix) const {
    auto lines = read_lines(log_);
    std::erase_if(lines, [&](const std::string& line) { return !line.starts_with(prefix); });
    return lines;
  }
  std::size_t count(const std::string& line) const {
    const auto lines = read_lines(log_);
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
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
  void complete(std::string_view outcome) {
    ASSERT_EQ(send_to_double(control_, protocol::RAISE_NAVIGATION_COMPLETED, outcome), 1)
        << "nobody listens for completed navigations";
  }

  HWND control_ = nullptr;
  HWND window_ = nullptr;
};

constexpr int UNKNOWN = 0;  // WebView2's status for an HTTP error page, among others
constexpr int CERTIFICATE_EXPIRED = 2;
constexpr int CERTIFICATE_IS_INVALID = 5;
constexpr int TIMEOUT = 7;
constexpr int INVALID_SERVER_RESPONSE = 8;
constexpr int DISCONNECTED = 11;
constexpr int CANNOT_CONNECT = 12;
constexpr int HOST_NAME_NOT_RESOLVED = 13;
constexpr int OPERATION_CANCELED = 14;
constexpr int PROXY_AUTHENTICATION_REQUIRED = 18;

TEST_F(OfflinePage, AFailureBeforeAResponseShowsTheOwnPageNamingItsCause) {
  start_shell();
  const struct {
    int status;
    std::string words;  // in the own page; empty: no own page, the service's answer stands
  } cases[] = {
      {CANNOT_CONNECT, "The service is not answering."},
      {TIMEOUT, "The service is not answering."},
      {HOST_NAME_NOT_RESOLVED, "not connected to a network"},
      {DISCONNECTED, "not connected to a network"},
      {CERTIFICATE_IS_INVALID, "certificate"},
      {CERTIFICATE_EXPIRED, "certificate"},
      {PROXY_AUTHENTICATION_REQUIRED, "proxy"},
      {UNKNOWN, ""},
      {INVALID_SERVER_RESPONSE, ""},
      {OPERATION_CANCELED, ""},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string url = service("/story/" + std::to_string(++number));
    page_goes_to(url);
    const std::size_t shown = own_pages().size();
    complete(std::to_string(c.status));
    if (c.words.empty()) {
      std::this_thread::sleep_for(1500ms);  // longer than the first retry's delay
      EXPECT_EQ(own_pages().size(), shown) << c.status;
      EXPECT_EQ(count(protocol::LOG_NAVIGATE + url), 0u) << c.status << ": nothing retried";
      continue;
    }
    const std::string page = own_page(shown + 1);
    EXPECT_NE(page.find(c.words), std::string::npos) << c.status << ": " << page;
    EXPECT_NE(page.find("href=\"" + url + "\">Retry</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("Tavelmir cannot be reached"), std::string::npos) << page;
    // The own page goes ahead; the timer then loads the page that failed, which loads.
    EXPECT_TRUE(started("data:text/html;charset=utf-8;base64,PCFET0NUWVBFPg==", shown + 1));
    ASSERT_TRUE(navigated(url, 1)) << c.status << ": no retry";
    ASSERT_TRUE(started(url, 2));
    complete("ok");
  }
  EXPECT_EQ(shell_->wait_for_exit(0ms), std::nullopt) << "the shell keeps running";
}

TEST_F(OfflinePage, TheTimerRetriesTheLastPageThatFailedUntilItLoads) {
  start_shell();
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
  start_shell();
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
