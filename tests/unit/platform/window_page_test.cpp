// A window's page as the user and the engines see it: a reload key on a page that answers,
// on a stuck page and on the shell's own offline page; a key the page takes for itself; a
// crash, repeated crashes and a lost engine; a service out of reach and back; the user's acts
// that let a download or a page's print call through. Each case is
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

// The user's acts, the page's downloads and its print calls as a back end reports them, in
// order; each admission with what the window page must answer.
struct AdmissionStep {
  enum Kind { Input, Commit, Download, Print, DialogOpens, DialogCloses } kind;
  std::chrono::milliseconds at;
  bool admitted = false;  // for Download and Print
  const char* why = "";
};

void run_admissions(WindowPage& page, Clock::time_point t0,
                    const std::vector<AdmissionStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const AdmissionStep& step = steps[i];
    const Clock::time_point now = t0 + step.at;
    switch (step.kind) {
      case AdmissionStep::Input:
        page.on_user_input(now);
        break;
      case AdmissionStep::Commit:
        page.on_page_committed();
        break;
      case AdmissionStep::DialogOpens:
        page.on_print_dialog(true);
        break;
      case AdmissionStep::DialogCloses:
        page.on_print_dialog(false);
        break;
      case AdmissionStep::Download:
        EXPECT_EQ(page.admit_download(), step.admitted) << "step " << i << ": " << step.why;
        break;
      case AdmissionStep::Print:
        EXPECT_EQ(page.admit_print(now), step.admitted) << "step " << i << ": " << step.why;
        break;
    }
  }
}

TEST_F(WindowPageTest, EachActOfTheUserLetsOneDownloadAndOnePrintCallThrough) {
  using S = AdmissionStep;
  WindowPage page = make(WEBKIT);
  run_admissions(page, t0,
                 {
                     {S::Print, 0ms, true, "the page's own first call"},
                     {S::Download, 0ms, true, "one download before the user's first act"},
                     {S::Download, 100ms, false, "a second one waits for the user"},
                     {S::Input, 1s},
                     {S::Download, 3s, true, "the act vouches for the next download, however late"},
                     {S::Print, 3500ms, true, "and for a print call soon after it"},
                     {S::Download, 4s, false, "but for one download only"},
                     {S::Print, 4s, false, "and one print call"},
                     {S::Input, 10s},
                     {S::Download, 11s, true, "a new act, a new download"},
                 });
}

TEST_F(WindowPageTest, APrintCallIsAnsweredOncePerPageAndNeverOverAnOpenDialog) {
  using S = AdmissionStep;
  WindowPage page = make(WEBVIEW2);
  run_admissions(page, t0,
                 {
                     {S::Commit, 0ms},
                     {S::Print, 1s, true, "a page's first call, with no act of the user"},
                     {S::Print, 2s, false, "its second call"},
                     {S::Commit, 3s},
                     {S::Print, 4s, true, "the next page's first call"},
                     {S::Input, 5s},
                     {S::DialogOpens, 5s},
                     {S::Print, 6s, false, "a dialog is open"},
                     {S::DialogCloses, 7s},
                     {S::Print, 8s, true, "the act the refused call left unused"},
                     {S::Input, 20s},
                     {S::Print, 26s, false, "an act more than five seconds ago"},
                 });
  page.on_print_dialog(true);
  EXPECT_TRUE(page.print_dialog_open());
  page.on_print_dialog(false);
  EXPECT_FALSE(page.print_dialog_open());
}

TEST_F(WindowPageTest, WhatTheLogKeepsOfThePagesLife) {
  std::vector<PageIncident> incidents;
  WindowPage page = make(WEBKIT);
  page.report_to([&](PageIncident incident) { incidents.push_back(std::move(incident)); });

  fail_load(page, STORY);
  fail_load(page, STORY);  // still out of reach: nothing new to say
  page.offline().load_started();
  page.offline().load_committed();
  page.offline().load_finished();
  page.on_unresponsive(t0);
  page.reload(false, t0 + 1s);
  for (int crash = 0; crash < 3; ++crash) {
    page.on_process_gone(WindowPage::ProcessGone::Page, t0 + 2s + std::chrono::seconds(crash),
                         "crashed");
  }
  engine.renews = false;
  engine.url = STORY;
  page.on_process_gone(WindowPage::ProcessGone::Engine, t0 + 2min, "");

  const std::vector<PageIncident> expected{
      {"service out of reach: not answering", STORY},
      {"service reached again", STORY},
      {"page not answering: its process ended for the user's reload", STORY},
      {"page's process ended (crashed): page loaded again", STORY},
      {"page's process ended (crashed): page loaded again", STORY},
      {"page's process ended (crashed) again: crash page shown", STORY},
      {"web engine's process ended: no new web view could be made", STORY},
  };
  ASSERT_EQ(incidents.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(incidents[i].what, expected[i].what) << i;
    EXPECT_EQ(incidents[i].url, expected[i].url) << i;
  }
}

}  // namespace
}  // namespace tavelmir::platform
