// A service page that cannot be reached: the own page, the remembered URL, and the retries
// of the timer, the network monitor and resumes, with a fake timer and monitor.
#include "platform/page/offline_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_network_monitor.h"
#include "support/fake_retry_timer.h"

namespace tavelmir::platform {
namespace {

using namespace std::chrono_literals;

using testing::FakeTimer;
using FakeMonitor = testing::FakeNetworkMonitor;

const std::string HOME = "https://tavelmir.app/";
const std::string STORY = "https://tavelmir.app/story/42";

class OfflineRecoveryTest : public ::testing::Test {
 protected:
  OfflineRecoveryTest()
      : recovery("Tavelmir",
                 OfflineActions{[this](const std::string& html) { pages.push_back(html); },
                                [this](const std::string& url) {
                                  loads.push_back(url);
                                  recovery.load_started();  // as the engine reports it
                                }},
                 std::make_unique<FakeTimer>(timer), std::make_unique<FakeMonitor>(network)) {}

  bool timer_pending() const { return static_cast<bool>(timer.fire); }
  void fire_timer() {
    ASSERT_TRUE(timer_pending());
    auto fire = std::exchange(timer.fire, nullptr);
    fire();
  }

  FakeTimer::State timer;
  std::function<void()> network;
  std::vector<std::string> pages;
  std::vector<std::string> loads;
  OfflineRecovery recovery;
};

TEST(RetryDelay, BacksOffToThirtySeconds) {
  const struct {
    int retries;
    std::chrono::milliseconds delay;
  } cases[] = {{-1, 1s}, {0, 1s}, {1, 2s}, {2, 4s}, {3, 8s}, {4, 15s}, {5, 30s}, {50, 30s}};
  for (const auto& c : cases) EXPECT_EQ(retry_delay(c.retries), c.delay) << c.retries;
}

TEST_F(OfflineRecoveryTest, AFailureShowsTheOwnPageAndRemembersTheUrl) {
  recovery.load_started();
  recovery.load_failed(STORY, LoadFailure::NotAnswering);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], offline_page_html("Tavelmir", LoadFailure::NotAnswering, STORY));
  EXPECT_TRUE(recovery.offline());
  EXPECT_EQ(recovery.remembered_url(), STORY);
  EXPECT_TRUE(loads.empty()) << "nothing loads before the timer or the system asks";
}

TEST_F(OfflineRecoveryTest, TheTimerRetriesTheRememberedUrlWithGrowingDelays) {
  recovery.load_failed(STORY, LoadFailure::NoNetwork);
  for (int retry = 0; retry < 7; ++retry) {
    fire_timer();
    ASSERT_EQ(loads.size(), static_cast<std::size_t>(retry + 1));
    EXPECT_EQ(loads.back(), STORY);
    EXPECT_EQ(timer.started.back(), LOAD_DEADLINE) << "no retry while one loads, a deadline";
    recovery.load_failed(STORY, LoadFailure::NoNetwork);
    recovery.load_finished();  // the failed load's end schedules nothing more
  }
  std::vector<std::chrono::milliseconds> retries;
  for (const auto delay : timer.started) {
    if (delay != LOAD_DEADLINE) retries.push_back(delay);
  }
  const std::vector<std::chrono::milliseconds> expected{1s, 2s, 4s, 8s, 15s, 30s, 30s, 30s};
  EXPECT_EQ(retries, expected);
}

TEST_F(OfflineRecoveryTest, ALoadThatNeverAnswersIsLoadedAgainAtItsDeadline) {
  recovery.load_started();  // while the service answers, a load has no deadline
  EXPECT_FALSE(timer_pending());
  recovery.load_failed(STORY, LoadFailure::NotAnswering);
  fire_timer();  // the first retry, which hangs
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(timer.started.back(), LOAD_DEADLINE);
  network();
  EXPECT_EQ(loads.size(), 1u) << "a network change does not start a second load beside it";
  fire_timer();  // its deadline
  EXPECT_EQ(loads, (std::vector<std::string>{STORY, STORY})) << "the hung load is replaced";
  EXPECT_EQ(timer.started.back(), LOAD_DEADLINE) << "the new load has a deadline of its own";
  recovery.load_failed(STORY, LoadFailure::NotAnswering);
  EXPECT_EQ(timer.started.back(), 4s) << "the hung load was one of the timer's tries";
}

TEST_F(OfflineRecoveryTest, ANetworkChangeOrResumeRetriesAtOnceExceptForACertificate) {
  const struct {
    LoadFailure failure;
    bool network_retries;
  } cases[] = {
      {LoadFailure::NoNetwork, true},
      {LoadFailure::NotAnswering, true},
      {LoadFailure::Proxy, true},
      {LoadFailure::Certificate, false},
  };
  for (const auto& c : cases) {
    for (const bool resume : {false, true}) {
      FakeTimer::State state;
      std::function<void()> changed;
      std::vector<std::string> loaded;
      OfflineRecovery recovery(
          "Tavelmir",
          OfflineActions{[](const std::string&) {},
                         [&](const std::string& url) { loaded.push_back(url); }},
          std::make_unique<FakeTimer>(state), std::make_unique<FakeMonitor>(changed));
      recovery.load_failed(STORY, c.failure);
      ASSERT_TRUE(changed);
      resume ? recovery.resumed() : changed();
      const auto expected =
          c.network_retries ? std::vector<std::string>{STORY} : std::vector<std::string>{};
      EXPECT_EQ(loaded, expected) << static_cast<int>(c.failure) << " resume=" << resume;
      // A retry under way makes a second report wait for its outcome.
      resume ? recovery.resumed() : changed();
      EXPECT_EQ(loaded, expected) << static_cast<int>(c.failure) << " resume=" << resume;
      EXPECT_EQ(static_cast<bool>(state.fire), !c.network_retries)
          << "the timer waits unless a retry replaced it";
    }
  }
}

TEST_F(OfflineRecoveryTest, ANetworkChangeWhileTheServiceAnswersLoadsNothing) {
  network();
  recovery.resumed();
  EXPECT_FALSE(recovery.retry_now());
  recovery.load_failed(STORY, LoadFailure::NoNetwork);
  recovery.load_started();
  recovery.load_committed();  // a response, a 503 as well as a 200
  EXPECT_FALSE(recovery.offline());
  EXPECT_FALSE(timer_pending());
  network();
  EXPECT_FALSE(recovery.retry_now());
  EXPECT_TRUE(loads.empty());
}

TEST_F(OfflineRecoveryTest, APageAskedForWhileOfflineReplacesTheRememberedUrl) {
  recovery.load_failed(HOME, LoadFailure::NoNetwork);
  recovery.load_started();  // a deep link handed over
  EXPECT_EQ(timer.started.back(), LOAD_DEADLINE) << "the link's load decides, in time";
  recovery.load_failed(STORY, LoadFailure::NoNetwork);
  EXPECT_EQ(recovery.remembered_url(), STORY);
  network();
  EXPECT_EQ(loads, std::vector<std::string>{STORY});
}

TEST_F(OfflineRecoveryTest, TheTimerFiringDuringAnotherLoadLeavesItToThatLoad) {
  recovery.load_failed(HOME, LoadFailure::NotAnswering);
  auto fire = timer.fire;
  recovery.load_started();
  fire();  // a timer already due when the link's load began
  EXPECT_TRUE(loads.empty()) << "the link's load is not replaced";
  recovery.load_finished();  // cancelled, say: the timer takes over again
  ASSERT_TRUE(timer_pending());
  fire_timer();
  EXPECT_EQ(loads, std::vector<std::string>{HOME}) << "only a failed page replaces the URL";
}

TEST_F(OfflineRecoveryTest, RetryNowLoadsTheRememberedUrlEvenForACertificate) {
  recovery.load_failed(STORY, LoadFailure::Certificate);
  EXPECT_TRUE(recovery.retry_now());
  EXPECT_EQ(loads, std::vector<std::string>{STORY});
  EXPECT_TRUE(recovery.retry_now()) << "the own page still shows";
  EXPECT_EQ(loads.size(), 1u) << "the retry under way is not started twice";
  recovery.load_failed(STORY, LoadFailure::Certificate);
  EXPECT_EQ(timer.started.back(), 1s) << "a retry of the user's does not lengthen the delay";
}

TEST(OfflineRecovery, DestroyingItEndsTheTimerAndTheMonitor) {
  FakeTimer::State state;
  std::function<void()> changed;
  {
    OfflineRecovery recovery(
        "Tavelmir", OfflineActions{[](const std::string&) {}, [](const std::string&) {}},
        std::make_unique<FakeTimer>(state), std::make_unique<FakeMonitor>(changed));
    recovery.load_failed(STORY, LoadFailure::NoNetwork);
    ASSERT_TRUE(state.fire);
  }
  EXPECT_FALSE(state.fire);
  EXPECT_FALSE(changed);
}

TEST(OfflineRecovery, WorksWithoutANetworkMonitor) {
  FakeTimer::State state;
  std::vector<std::string> loaded;
  OfflineRecovery recovery("Tavelmir",
                           OfflineActions{[](const std::string&) {},
                                          [&](const std::string& url) { loaded.push_back(url); }},
                           std::make_unique<FakeTimer>(state), nullptr);
  recovery.load_failed(STORY, LoadFailure::NoNetwork);
  recovery.resumed();
  EXPECT_EQ(loaded, std::vector<std::string>{STORY});
}

}  // namespace
}  // namespace tavelmir::platform
