// A crashed page: the service page is loaded again, and after repeated crashes the shell's
// own plain page is shown, with one link back to the service.
#include "platform/page/page_crashes.h"

#include <gtest/gtest.h>

#include <string>

#include "config/build_app_context.h"

namespace tavelmir::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string ORIGIN = "https://tavelmir.app";
const std::string START = "https://tavelmir.app/";

TEST(PageCrashes, ACrashedServicePageIsLoadedAgainElseTheStartPage) {
  const struct {
    std::string current;
    std::string loaded;
  } cases[] = {
      {"https://tavelmir.app/story/42?x=1#top", "https://tavelmir.app/story/42?x=1#top"},
      {"https://tavelmir.app/", "https://tavelmir.app/"},
      {"https://TAVELMIR.app/account", "https://TAVELMIR.app/account"},  // same origin
      {"https://accounts.google.com/signin", START},
      {"http://tavelmir.app/", START},        // another scheme
      {"https://tavelmir.app:8443/", START},  // another port
      {"https://evil.tavelmir.app/", START},
      {"about:blank", START},
      {"", START},
  };
  for (const auto& c : cases) {
    PageCrashes crashes(ORIGIN, START);
    EXPECT_EQ(crashes.on_crash(c.current, Clock::now()), PageRecovery(ReloadPage{c.loaded}))
        << c.current;
  }
}

// A window's crashes follow the service origin of the context it is given, whatever the
// build's own.
TEST(PageCrashes, AWindowReloadsThePagesOfItsContextsServiceOrigin) {
  const auto context = config::build_app_context("https://other.example:8443");
  ASSERT_TRUE(context) << context.error().message;
  const auto& declaration = context->config.windows.at(0);
  const struct {
    std::string current;
    std::string loaded;
  } cases[] = {
      {"https://other.example:8443/story/7", "https://other.example:8443/story/7"},
      {"https://tavelmir.app/story/7", "https://other.example:8443/"},
      {"https://other.example/story/7", "https://other.example:8443/"},
  };
  for (const auto& c : cases) {
    auto crashes = PageCrashes::of_window(*context, declaration);
    EXPECT_EQ(crashes.on_crash(c.current, Clock::now()), PageRecovery(ReloadPage{c.loaded}))
        << c.current;
  }
}

TEST(PageCrashes, RepeatedCrashesWithinThePeriodShowTheOwnPage) {
  PageCrashes crashes(ORIGIN, START);
  const auto t = Clock::now();
  const std::string page = "https://tavelmir.app/story/1";
  for (int i = 1; i < PAGE_CRASH_LIMIT; ++i) {
    EXPECT_EQ(crashes.on_crash(page, t + i * 1s), PageRecovery(ReloadPage{page})) << i;
  }
  const auto shown = crashes.on_crash(page, t + PAGE_CRASH_LIMIT * 1s);
  ASSERT_TRUE(std::holds_alternative<ShowCrashPage>(shown));
  EXPECT_EQ(std::get<ShowCrashPage>(shown).html, crash_page_html(START));
  // It stays so while the crashes go on.
  EXPECT_TRUE(std::holds_alternative<ShowCrashPage>(crashes.on_crash("about:blank", t + 30s)));
}

TEST(PageCrashes, CrashesFurtherApartThanThePeriodKeepReloading) {
  PageCrashes crashes(ORIGIN, START);
  auto t = Clock::now();
  for (int i = 0; i < 3 * PAGE_CRASH_LIMIT; ++i) {
    t += PAGE_CRASH_PERIOD / (PAGE_CRASH_LIMIT - 1);
    EXPECT_TRUE(std::holds_alternative<ReloadPage>(crashes.on_crash(START, t))) << i;
  }
}

TEST(PageCrashes, TheOwnPageIsPlainHtmlWithOneLinkBack) {
  const std::string html = crash_page_html("https://tavelmir.app/?a=1&b=\"2\"");
  EXPECT_NE(html.find("href=\"https://tavelmir.app/?a=1&amp;b=&quot;2&quot;\""), std::string::npos);
  EXPECT_EQ(html.find("href="), html.rfind("href=")) << "one link";
  for (const char* loads : {"<script", "src=", "url(", "@import", "<link"}) {
    EXPECT_EQ(html.find(loads), std::string::npos) << loads;
  }
}

}  // namespace
}  // namespace tavelmir::platform
