// A reload the user asks for: the engine's own on a page that answers; on a stuck page its
// process ended and the page loaded anew, the start page when it has no URL.
#include "platform/page/page_reload.h"

#include <gtest/gtest.h>

namespace tavelmir::platform {
namespace {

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

}  // namespace
}  // namespace tavelmir::platform
