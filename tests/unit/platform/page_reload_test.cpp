// A reload the user asks for: the engine's own on a page that answers; on a stuck page its
// process ended and the page loaded anew, the start page when it has no URL.
#include "platform/page_reload.h"

#include <gtest/gtest.h>

namespace tavelmir::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string START = "https://tavelmir.app/";

TEST(PageReload, ARespondingPageIsReloadedInPlaceAStuckOneInANewProcess) {
  const struct {
    bool bypass;
    bool responsive;
    std::string current;
    ReloadStep step;
  } cases[] = {
      {false, true, "https://tavelmir.app/story/5", ReloadInPlace{false}},
      {true, true, "https://tavelmir.app/story/5", ReloadInPlace{true}},
      {false, true, "", ReloadInPlace{false}},
      {false, false, "https://tavelmir.app/story/5#c",
       RestartAndLoad{"https://tavelmir.app/story/5#c"}},
      {true, false, "https://accounts.google.com/signin",
       RestartAndLoad{"https://accounts.google.com/signin"}},
      {false, false, "", RestartAndLoad{START}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plan_reload(c.bypass, c.responsive, c.current, START), c.step)
        << c.current << " bypass " << c.bypass << " responsive " << c.responsive;
  }
}

TEST(UnresponsiveReports, AReportHoldsForItsLifetimeAndUntilForgotten) {
  const Clock::time_point t0 = Clock::now();
  UnresponsiveReports reports;
  EXPECT_TRUE(reports.responsive(t0)) << "no report yet";
  reports.on_report(t0);
  EXPECT_FALSE(reports.responsive(t0));
  EXPECT_FALSE(reports.responsive(t0 + UNRESPONSIVE_REPORT_LIFETIME - 1ms));
  EXPECT_TRUE(reports.responsive(t0 + UNRESPONSIVE_REPORT_LIFETIME)) << "no report since";
  // Repeated reports keep the page stuck.
  reports.on_report(t0 + 10s);
  EXPECT_FALSE(reports.responsive(t0 + 10s + UNRESPONSIVE_REPORT_LIFETIME - 1ms));
  reports.forget();
  EXPECT_TRUE(reports.responsive(t0 + 11s)) << "a new page";
}

}  // namespace
}  // namespace tavelmir::platform
