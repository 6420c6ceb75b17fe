// A window's page as the user and the engines see it: a reload key on a page that answers,
// on a stuck page and on the shell's own offline page; a key the page takes for itself; a
// crash, repeated crashes and a lost engine; a service out of reach and back. Each case is
// scripted as the engines report it (WebKitGTK tells each change and hands keys to the page
// first; WebView2 repeats its unresponsive reports), against an engine that records what
// it was asked to do.
#include "platform/page/window_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_network_monitor.h"
#include "support/fake_retry_timer.h"

namespace tavelmir::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Calls = std::vector<std::string>;

const std::string ORIGIN = "https://tavelmir.app";
const std::string START = "https://tavelmir.app/";
const std::string STORY = "https://tavelmir.app/story/5";

const EngineTraits WEBKIT{UnresponsiveSignal::OnChange, true};
const EngineTraits WEBVIEW2{UnresponsiveSignal::Repeated, false};

class RecordingEngine : public PageEngine {
 public:
  std::string url = STORY;
  bool renews = true;
  bool loads = true;  // false: no load can start
  Calls calls;

  std::string current_url() const override { return url; }
  bool load(const std::string& to) override {
    calls.push_back("load " + to);
    return loads;
  }
  void show_html(const std::string& html) override {
    calls.push_back(html == crash_page_html(START) ? "crash page" : "offline page");
  }
  void reload(bool bypass_cache) override {
    calls.push_back(bypass_cache ? "reload bypassing the cache" : "reload");
  }
  void restart_and_load(const std::string& to) override { calls.push_back("restart " + to); }
  bool renew() override {
    calls.push_back("renew");
    url.clear();  // a new web view has no page yet
    return renews;
  }
};

class WindowPageTest : public ::testing::Test {
 protected:
  WindowPage make(EngineTraits traits) {
    return WindowPage(engine, traits, PageCrashes(ORIGIN, START), START,
                      OfflineSources{"Tavelmir", std::make_unique<testing::FakeTimer>(timer),
                                     std::make_unique<testing::FakeNetworkMonitor>(network)});
  }
  // The engine's reports of a main-frame load of `url` that gets no response.
  static void fail_load(WindowPage& page, const std::string& url) {
    page.offline().load_started();
    page.offline().load_failed(url, LoadFailure::NotAnswering);
    page.offline().load_finished();
  }
  void fire_timer() {
    ASSERT_TRUE(timer.fire) << "a retry is due";
    std::exchange(timer.fire, nullptr)();
  }
  RecordingEngine engine;
  testing::FakeTimer::State timer;
  std::function<void()> network;
  const Clock::time_point t0 = Clock::now();
};

TEST_F(WindowPageTest, AReloadOfAPageThatAnswersIsTheEnginesOwn) {
  for (const auto traits : {WEBKIT, WEBVIEW2}) {
    for (const bool bypass : {false, true}) {
      engine.calls.clear();
      WindowPage page = make(traits);
      EXPECT_FALSE(page.on_reload_key(bypass, t0)) << "the key goes on to the page";
      page.reload(bypass, t0);
      EXPECT_EQ(engine.calls, Calls{bypass ? "reload bypassing the cache" : "reload"});
    }
  }
}

TEST_F(WindowPageTest, AStuckPageTakesTheKeyAndIsLoadedAnewThenCountsAsAnswering) {
  const struct {
    EngineTraits traits;
    std::string url;
    std::string restarted;
  } cases[] = {
      {WEBKIT, STORY, "restart " + STORY},
      {WEBVIEW2, STORY, "restart " + STORY},
      {WEBKIT, "", "restart " + START},  // nothing committed yet: the start page
      {WEBKIT, "https://accounts.google.com/signin", "restart https://accounts.google.com/signin"},
  };
  for (const auto& c : cases) {
    engine.calls.clear();
    engine.url = c.url;
    WindowPage page = make(c.traits);
    page.on_unresponsive(t0);
    EXPECT_FALSE(page.responsive(t0 + 1s));
    EXPECT_TRUE(page.on_reload_key(true, t0 + 1s)) << c.url;
    page.reload(true, t0 + 1s);
    EXPECT_EQ(engine.calls, Calls{c.restarted});
    // The new process answers; no second restart for the next key.
    EXPECT_TRUE(page.responsive(t0 + 1s));
    EXPECT_FALSE(page.on_reload_key(false, t0 + 2s));
  }
}

TEST_F(WindowPageTest, EachEngineSaysInItsOwnWayWhenThePageAnswersAgain) {
  WindowPage webkit = make(WEBKIT);
  webkit.on_unresponsive(t0);
  EXPECT_FALSE(webkit.responsive(t0 + 1h)) << "WebKit says nothing more while it stays stuck";
  webkit.on_responsive();
  EXPECT_TRUE(webkit.responsive(t0 + 1h));

  WindowPage webview2 = make(WEBVIEW2);
  webview2.on_unresponsive(t0);
  EXPECT_FALSE(webview2.responsive(t0 + UNRESPONSIVE_REPORT_LIFETIME - 1ms));
  webview2.on_unresponsive(t0 + 10s);  // reports repeat while it stays stuck
  EXPECT_FALSE(webview2.responsive(t0 + 10s + UNRESPONSIVE_REPORT_LIFETIME - 1ms));
  EXPECT_TRUE(webview2.responsive(t0 + 10s + UNRESPONSIVE_REPORT_LIFETIME)) << "no report since";
}

TEST_F(WindowPageTest, OnTheOwnOfflinePageAReloadKeyIsARetryAtOnce) {
  for (const auto traits : {WEBKIT, WEBVIEW2}) {
    engine.calls.clear();
    WindowPage page = make(traits);
    fail_load(page, STORY);
    EXPECT_EQ(engine.calls, Calls{"offline page"});
    EXPECT_TRUE(page.on_reload_key(false, t0)) << "the own page would not act on it";
    page.reload(false, t0);
    EXPECT_EQ(engine.calls, (Calls{"offline page", "load " + STORY}))
        << "the retry loads the page that failed, not the engine's reload of the own page";
  }
}

TEST_F(WindowPageTest, OfflineThenTheNetworkChangesThenTheServiceAnswers) {
  WindowPage page = make(WEBKIT);
  fail_load(page, STORY);
  ASSERT_TRUE(network);
  network();  // a retry at once
  EXPECT_EQ(engine.calls, (Calls{"offline page", "load " + STORY}));
  page.offline().load_started();
  page.offline().load_committed();
  page.offline().load_finished();
  engine.calls.clear();
  EXPECT_FALSE(page.on_reload_key(false, t0)) << "back on the service: the key is the page's";
  page.reload(false, t0);
  EXPECT_EQ(engine.calls, Calls{"reload"});
  EXPECT_FALSE(timer.fire) << "no retry left over";
}

TEST_F(WindowPageTest, ARetryThatCannotStartIsTriedAgainLater) {
  WindowPage page = make(WEBVIEW2);
  fail_load(page, STORY);
  engine.loads = false;  // the view refuses to navigate
  fire_timer();
  EXPECT_EQ(engine.calls, (Calls{"offline page", "load " + STORY}));
  engine.loads = true;
  fire_timer();  // the refused load did not leave the recovery waiting for good
  EXPECT_EQ(engine.calls, (Calls{"offline page", "load " + STORY, "load " + STORY}));
}

TEST_F(WindowPageTest, AKeyLeftToAPageThatThenStopsAnsweringReloadsIt) {
  const struct {
    const char* what;
    EngineTraits traits;
    bool reached_page;
    Clock::duration stuck_after;
    Calls calls;
  } cases[] = {
      {"the key never reached the stuck page", WEBKIT, false, 3s, {"restart " + STORY}},
      {"the page took the key, then worked a long time", WEBKIT, true, 3s, {}},
      {"the page stopped answering long after the key", WEBKIT, false, PENDING_RELOAD_LIFETIME, {}},
      {"WebView2 reloads by itself, keys are not watched", WEBVIEW2, false, 3s, {}},
  };
  for (const auto& c : cases) {
    engine.calls.clear();
    WindowPage page = make(c.traits);
    EXPECT_FALSE(page.on_reload_key(true, t0)) << c.what;
    if (c.reached_page) {
      EXPECT_TRUE(page.on_reload_key_reached_page()) << c.what;
    }
    page.on_unresponsive(t0 + c.stuck_after);
    EXPECT_EQ(engine.calls, c.calls) << c.what;
  }
}

TEST_F(WindowPageTest, AKeyThatCameBackFromThePageIsReloadedOnceAndForgotten) {
  WindowPage page = make(WEBKIT);
  EXPECT_FALSE(page.on_reload_key(false, t0));
  page.reload(false, t0);  // the page left the key alone
  EXPECT_FALSE(page.on_reload_key_reached_page()) << "nothing waits any more";
  page.on_unresponsive(t0 + 1s);
  EXPECT_EQ(engine.calls, Calls{"reload"});
}

TEST_F(WindowPageTest, ACrashReloadsThePageAndRepeatedCrashesShowTheOwnPage) {
  WindowPage page = make(WEBKIT);
  page.on_unresponsive(t0);
  page.on_process_gone(WindowPage::ProcessGone::Page, t0);
  EXPECT_TRUE(page.responsive(t0)) << "the new process answers";
  for (int i = 1; i < PAGE_CRASH_LIMIT; ++i) {
    page.on_process_gone(WindowPage::ProcessGone::Page, t0 + i * 1s);
  }
  Calls expected(PAGE_CRASH_LIMIT - 1, "load " + STORY);
  expected.push_back("crash page");
  EXPECT_EQ(engine.calls, expected);
}

TEST_F(WindowPageTest, AKeyWaitingWhenThePageCrashesIsForgotten) {
  WindowPage page = make(WEBKIT);
  EXPECT_FALSE(page.on_reload_key(false, t0));
  page.on_process_gone(WindowPage::ProcessGone::Page, t0 + 1s);
  page.on_unresponsive(t0 + 2s);
  EXPECT_EQ(engine.calls, Calls{"load " + STORY}) << "one load, no restart of the new page";
}

TEST_F(WindowPageTest, ALostEngineIsRenewedAndLoadsThePageItHad) {
  for (const bool renews : {true, false}) {
    engine.calls.clear();
    engine.url = STORY;
    engine.renews = renews;
    WindowPage page = make(WEBVIEW2);
    page.on_process_gone(WindowPage::ProcessGone::Engine, t0);
    const Calls expected = renews ? Calls{"renew", "load " + STORY} : Calls{"renew"};
    EXPECT_EQ(engine.calls, expected)
        << "the page read before the renewal; nothing loaded into a view that is not there";
  }
}

}  // namespace
}  // namespace tavelmir::platform
