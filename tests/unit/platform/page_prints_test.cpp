// Which of a page's window.print() calls open the print dialog.
#include "platform/page/page_prints.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tavelmir::platform {
namespace {

using namespace std::chrono_literals;
using Clock = PagePrints::Clock;

const Clock::time_point T0 = Clock::time_point{} + 1000s;

enum class Event { Load, Input, Call, Opened, Closed };

struct Step {
  Clock::duration at;
  Event event;
  bool answered = false;  // for a call
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

const std::vector<Case> CASES{
    {"a page's first call is answered, the ones after it are not",
     {{0s, Event::Load}, {1s, Event::Call, true}, {2s, Event::Call}, {60s, Event::Call}}},
    {"a new page may print itself once again",
     {{0s, Event::Load},
      {1s, Event::Call, true},
      {2s, Event::Load},
      {3s, Event::Call, true},
      {4s, Event::Call}}},
    {"the user's input vouches for one call, within its lifetime",
     {{0s, Event::Load},
      {1s, Event::Call, true},
      {10s, Event::Input},
      {14s, Event::Call, true},
      {14100ms, Event::Call},
      {20s, Event::Input},
      {25s, Event::Call}}},
    {"input just before the lifetime ends still counts",
     {{0s, Event::Load},
      {0s, Event::Input},
      {4999ms, Event::Call, true},
      {4999ms, Event::Call, true},
      {5s, Event::Call}}},
    {"no call is answered while a dialog is open, the user's neither",
     {{0s, Event::Load},
      {0s, Event::Opened},
      {1s, Event::Call},
      {1s, Event::Input},
      {2s, Event::Call},
      {3s, Event::Closed},
      {3s, Event::Call, true},
      {4s, Event::Call, true},
      {5s, Event::Call}}},
    {"a loop of calls without the user gets one dialog in all",
     {{0s, Event::Load},
      {10ms, Event::Call, true},
      {20ms, Event::Call},
      {30ms, Event::Call},
      {40ms, Event::Call},
      {1h, Event::Call}}},
};

TEST(PagePrints, AnswersTheUsersCallsAndAPagesFirst) {
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    PagePrints prints;
    std::optional<Clock::time_point> last_input;
    int index = 0;
    for (const auto& step : c.steps) {
      const auto now = T0 + step.at;
      switch (step.event) {
        case Event::Load:
          prints.page_loaded();
          break;
        case Event::Input:
          last_input = now;
          break;
        case Event::Call:
          EXPECT_EQ(prints.admit(now, last_input), step.answered) << "step " << index;
          break;
        case Event::Opened:
          prints.dialog_opened();
          break;
        case Event::Closed:
          prints.dialog_closed();
          break;
      }
      ++index;
    }
  }
}

}  // namespace
}  // namespace tavelmir::platform
