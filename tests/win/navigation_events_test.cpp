// Navigation and new-window events raised in the running program through the WebView2
// loader double, what the shell answered and what it handed to Windows. The answers are
// the double's: a navigation is cancelled (1) or allowed (0), a new-window request is
// handled (1: no window opens in the shell) or not (0). A recorder program is the user's
// handler of https, http, mailto and tel links while the table runs, so every hand-off to
// ShellExecuteExW shows up in its log with the exact text Windows passed on.
#include <algorithm>
#include <cctype>

#include "shell_fixture.h"
#include "support/recording_handlers.h"

namespace tavelmir::test {
namespace {

namespace protocol = webview2_double;

struct EventCase {
  const char* name;
  protocol::Request request;
  std::string uri;
  LRESULT answer;
  std::string opened;  // what the recorder receives as its one argument; "" for nothing
};

constexpr auto NAVIGATION = protocol::RAISE_NAVIGATION_STARTING;
constexpr auto NEW_WINDOW = protocol::RAISE_NEW_WINDOW_REQUESTED;
constexpr auto FRAME_NAVIGATION = protocol::RAISE_FRAME_NAVIGATION_STARTING;
constexpr auto EXTERNAL_SCHEME = protocol::RAISE_LAUNCHING_EXTERNAL_URI_SCHEME;
constexpr LRESULT ALLOWED = 0;
constexpr LRESULT CANCELLED = 1;
constexpr LRESULT HANDLED = 1;

std::string host() { return std::string(build::SERVICE_HOST); }

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::vector<EventCase> event_cases() {
  const std::string google(build::GOOGLE_SIGNIN_HOST);
  return {
      // Allowed inside the web view; nothing goes outside.
      {"ServicePage", NAVIGATION, service("/story/42?x=1#top"), ALLOWED, ""},
      {"ServiceSubdomain", NAVIGATION, "https://help." + host() + "/a", ALLOWED, ""},
      {"DeepServiceSubdomain", NAVIGATION, "https://a.b." + host() + "/", ALLOWED, ""},
      {"UpperCaseServiceHost", NAVIGATION, "https://" + upper(host()) + "/Story", ALLOWED, ""},
      {"GoogleSignIn", NAVIGATION, "https://" + google + "/signin/v2", ALLOWED, ""},
      {"AboutBlank", NAVIGATION, "about:blank", ALLOWED, ""},
      // Refused and handed to the system's default handler, as serialised.
      {"UserInfoLookAlike", NAVIGATION, "https://" + host() + "@evil.example/", CANCELLED,
       "https://" + host() + "@evil.example/"},
      {"FragmentLookAlike", NAVIGATION, "https://evil.example/#@" + host(), CANCELLED,
       "https://evil.example/#@" + host()},
      {"HostEndingInTheServiceHost", NAVIGATION, "https://evil" + host() + "/", CANCELLED,
       "https://evil" + host() + "/"},
      {"ServiceHostWithAFurtherLabel", NAVIGATION, "https://" + host() + ".evil.example/p",
       CANCELLED, "https://" + host() + ".evil.example/p"},
      {"ServiceHostWithATrailingDot", NAVIGATION, "https://" + host() + "./", CANCELLED,
       "https://" + host() + "./"},
      {"HttpOnTheServiceHost", NAVIGATION, "http://" + host() + "/story/1", CANCELLED,
       "http://" + host() + "/story/1"},
      {"GoogleOverHttp", NAVIGATION, "http://" + google + "/", CANCELLED, "http://" + google + "/"},
      {"GoogleSubdomain", NAVIGATION, "https://mail." + google + "/", CANCELLED,
       "https://mail." + google + "/"},
      {"OtherSite", NAVIGATION, "https://example.org/a b?q=\"x\"", CANCELLED,
       "https://example.org/a%20b?q=%22x%22"},
      {"Mail", NAVIGATION, "mailto:someone@example.org?subject=Hello%20there", CANCELLED,
       "mailto:someone@example.org?subject=Hello%20there"},
      {"Telephone", NAVIGATION, "tel:+1-555-0100", CANCELLED, "tel:+1-555-0100"},
      // mailto: and tel: paths keep spaces and quotes; handed on as they are, they would
      // end the quoted "%1" of the handler's command line and add arguments of the page's
      // choosing. Windows gets them percent-encoded, as one argument.
      {"MailWithQuotesAndSpaces", NAVIGATION, "mailto:a\" --injected \"b@example.org", CANCELLED,
       "mailto:a%22%20--injected%20%22b@example.org"},
      {"TelephoneWithSpaces", NAVIGATION, "tel:+1 555 0100", CANCELLED, "tel:+1%20555%200100"},
      // Refused; nothing opens anywhere.
      {"Unparsable", NAVIGATION, "https://exa mple.com/", CANCELLED, ""},
      {"OwnSchemeInsideThePage", NAVIGATION, "tavelmir://open/story?id=42", CANCELLED, ""},
      {"Data", NAVIGATION, "data:text/html,hello", CANCELLED, ""},
      {"Blob", NAVIGATION, "blob:" + service("/0b5e5a9c-1111-4222-8333-944455556666"), CANCELLED,
       ""},
      {"File", NAVIGATION, "file:///C:/Windows/win.ini", CANCELLED, ""},
      {"Ftp", NAVIGATION, "ftp://example.org/file", CANCELLED, ""},
      {"JavaScript", NAVIGATION, "javascript:alert(1)", CANCELLED, ""},
      // New windows never open in the shell; external links go to the system.
      {"NewWindowForTheService", NEW_WINDOW, service("/story/7"), HANDLED, service("/story/7")},
      {"NewWindowForGoogle", NEW_WINDOW, "https://" + google + "/", HANDLED,
       "https://" + google + "/"},
      {"NewWindowForHttp", NEW_WINDOW, "http://example.org/", HANDLED, "http://example.org/"},
      {"NewWindowForMail", NEW_WINDOW, "mailto:someone@example.org", HANDLED,
       "mailto:someone@example.org"},
      {"NewWindowForTelephone", NEW_WINDOW, "tel:+1-555-0199", HANDLED, "tel:+1-555-0199"},
      {"NewWindowForAboutBlank", NEW_WINDOW, "about:blank", HANDLED, ""},
      {"NewWindowForOwnScheme", NEW_WINDOW, "tavelmir://open/story?id=42", HANDLED, ""},
      {"NewWindowForData", NEW_WINDOW, "data:text/html,hello", HANDLED, ""},
      {"NewWindowForJavaScript", NEW_WINDOW, "javascript:alert(1)", HANDLED, ""},
      {"UnparsableNewWindow", NEW_WINDOW, "http://[::1", HANDLED, ""},
      // A frame's navigation never goes outside: web schemes load in the frame, any other
      // is cancelled, and nothing reaches the default handlers.
      {"FrameOfOtherSite", FRAME_NAVIGATION, "https://payments.example/form", ALLOWED, ""},
      {"FrameOverHttp", FRAME_NAVIGATION, "http://example.org/", ALLOWED, ""},
      {"FrameMail", FRAME_NAVIGATION, "mailto:someone@example.org", CANCELLED, ""},
      {"FrameTelephone", FRAME_NAVIGATION, "tel:+1-555-0100", CANCELLED, ""},
      {"FrameOwnScheme", FRAME_NAVIGATION, "tavelmir://open/story?id=42", CANCELLED, ""},
      {"FrameFile", FRAME_NAVIGATION, "file:///C:/Windows/win.ini", CANCELLED, ""},
      {"FrameRegisteredScheme", FRAME_NAVIGATION, "ms-msdt:/id PCWDiagnostic", CANCELLED, ""},
      // WebView2 never offers an application's scheme on its own, whatever the scheme: the
      // hooks above decide what leaves the web view.
      {"LaunchOfTroubleshooter", EXTERNAL_SCHEME, "ms-msdt:/id PCWDiagnostic", CANCELLED, ""},
      {"LaunchOfSearch", EXTERNAL_SCHEME, "search-ms:query=invoice&crumb=location:\\\\h\\s",
       CANCELLED, ""},
      {"LaunchOfMail", EXTERNAL_SCHEME, "mailto:someone@example.org", CANCELLED, ""},
      {"LaunchOfOwnScheme", EXTERNAL_SCHEME, "tavelmir://open/story?id=42", CANCELLED, ""},
  };
}

class NavigationEvents : public ShellTest {
 protected:
  void SetUp() override {
    handlers_.emplace(folder_.path(),
                      std::vector<std::wstring>{L"https", L"http", L"mailto", L"tel"});
  }
  void TearDown() override {
    shell_.reset();  // the shell ends before its handlers are unregistered
    handlers_.reset();
  }

  std::optional<RecordingHandlers> handlers_;
};

TEST_F(NavigationEvents, AreAnsweredByTheHooksAndOnlyExternalLinksReachWindows) {
  start();
  wait_for_start_page();
  HWND control = wait_for_double(shell_->id(), STARTUP_TIMEOUT);
  ASSERT_NE(control, nullptr) << "the double's control window is missing";
  const auto cases = event_cases();
  std::vector<std::string> expected;
  for (const EventCase& event : cases) {
    EXPECT_EQ(send_to_double(control, event.request, event.uri), event.answer)
        << event.name << ": " << event.uri;
    if (!event.opened.empty()) expected.push_back(event.opened);
  }

  // Every answer is in the log as well.
  const auto lines = read_lines(log_);
  for (const EventCase& event : cases) {
    const std::string answer = std::to_string(event.answer);
    std::string line;
    switch (event.request) {
      case NAVIGATION:
        line = protocol::LOG_NAVIGATION_STARTING + event.uri + " cancel=" + answer;
        break;
      case FRAME_NAVIGATION:
        line = protocol::LOG_FRAME_NAVIGATION_STARTING + event.uri + " cancel=" + answer;
        break;
      case EXTERNAL_SCHEME:
        line = protocol::LOG_LAUNCHING_EXTERNAL_URI_SCHEME + event.uri + " cancel=" + answer;
        break;
      default:
        line = protocol::LOG_NEW_WINDOW_REQUESTED + event.uri + " handled=" + answer;
        break;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << event.name;
  }
  EXPECT_FALSE(has_line(log_, "put_NewWindow")) << "a window was opened in the shell";

  // Each hand-off started the recorder once with exactly that URL as its only argument,
  // and nothing else was handed out before the barrier's.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened_before_barrier(control, *handlers_), expected);
}

}  // namespace
}  // namespace tavelmir::test
