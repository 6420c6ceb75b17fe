// Which downloads go ahead by themselves: one per act of the user, and one before the first.
#include "platform/page/download_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace tavelmir::platform {
namespace {

using namespace std::chrono_literals;
using Clock = DownloadLimiter::Clock;

const Clock::time_point T0 = Clock::time_point{} + 1000s;

// An act of the user at `act`, or a download starting (act empty) that should be `admitted`.
struct Step {
  std::optional<Clock::duration> act;
  bool admitted = false;
};

constexpr Step download(bool admitted) { return Step{std::nullopt, admitted}; }
constexpr Step act(Clock::duration at) { return Step{at, false}; }

void run(const std::vector<Step>& steps) {
  DownloadLimiter limiter;
  std::optional<Clock::time_point> last_act;
  int index = 0;
  for (const auto& step : steps) {
    if (step.act) {
      last_act = T0 + *step.act;
    } else {
      EXPECT_EQ(limiter.admit(last_act), step.admitted) << "step " << index;
    }
    ++index;
  }
}

TEST(DownloadLimiter, APageLoopGetsOneDownload) {
  std::vector<Step> steps{download(true)};
  for (int i = 1; i < 20; ++i) steps.push_back(download(false));
  run(steps);
}

TEST(DownloadLimiter, AfterThePagesOwnDownloadOnlyTheUsersActLetsTheNextThrough) {
  run({download(true), download(false), act(60s), download(true), download(false)});
}

TEST(DownloadLimiter, OneClickVouchesForOneDownload) {
  run({act(1s), download(true), download(false), download(false), act(2s), download(true),
       download(false)});
}

TEST(DownloadLimiter, EachOfTwoQuickExportsIsTheUsers) {
  run({act(0s), download(true), act(3s), download(true)});
}

TEST(DownloadLimiter, ActsDoNotAddUp) {
  run({act(1s), act(2s), act(3s), download(true), download(false)});
}

TEST(DownloadLimiter, AnActWithNoDownloadLeavesTheNextOneItsTurn) {
  // The page's own first download came before; the act still lets a slow export through.
  run({download(true), act(5s), download(true), download(false)});
}

}  // namespace
}  // namespace tavelmir::platform
