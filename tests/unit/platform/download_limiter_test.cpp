// How many downloads a page may start without the user: one, then none for the quiet period.
#include "platform/download_limiter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavelmir::platform {
namespace {

using namespace std::chrono_literals;
using Clock = DownloadLimiter::Clock;

const Clock::time_point T0 = Clock::time_point{} + 1000s;

struct Step {
  Clock::duration at;
  bool user_gesture;
  bool admitted;
};

void run(const std::vector<Step>& steps) {
  DownloadLimiter limiter;
  int index = 0;
  for (const auto& step : steps) {
    EXPECT_EQ(limiter.admit(step.user_gesture, T0 + step.at), step.admitted) << "step " << index;
    ++index;
  }
}

TEST(DownloadLimiter, APageLoopGetsOneDownload) {
  std::vector<Step> steps{{0s, false, true}};
  for (int i = 1; i < 20; ++i) steps.push_back({i * 10ms, false, false});
  run(steps);
}

TEST(DownloadLimiter, TheQuietPeriodRunsFromTheLastAdmittedDownload) {
  run({{0s, false, true},
       {9s, false, false},
       {9999ms, false, false},
       {10s, false, true},
       {15s, false, false},
       {20s, false, true}});
}

TEST(DownloadLimiter, UserGesturesAreNeverLimited) {
  run({{0s, false, true},
       {1s, true, true},
       {1s, true, true},
       {2s, false, false},
       {2s, true, true}});
}

TEST(DownloadLimiter, GesturesDoNotUseUpThePagesOneDownload) {
  run({{0s, true, true}, {0s, true, true}, {1s, false, true}, {2s, false, false}});
}

}  // namespace
}  // namespace tavelmir::platform
