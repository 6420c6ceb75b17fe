#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "navigation/deep_link_router.h"
#include "navigation/main_window.h"
#include "support/shell_app.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string ORIGIN(build::SERVICE_ORIGIN);

struct OpenDeepLink : ::testing::Test {
  ShellApp shell;
  void SetUp() override {
    ASSERT_TRUE(shell.app);
    ASSERT_TRUE(navigation::setup_main_window(*shell.app));
    shell.world->clear_log();
  }
};

TEST_F(OpenDeepLink, NavigatesToTheRoutedPageThenBringsTheWindowForward) {
  struct Case {
    std::string link;
    std::string target;
  };
  const std::string flow = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  const Case cases[] = {
      {"tavelmir://open/story?id=42", ORIGIN + "/story/42"},
      {"tavelmir://open/story?id=007", ORIGIN + "/story/7"},
      {"TAVELMIR://billing/complete", ORIGIN + "/account?billing=complete"},
      {"tavelmir://auth/google?flow=" + flow, ORIGIN + "/signin/google?flow=" + flow},
  };
  for (const auto& c : cases) {
    shell.world->clear_log();
    navigation::open_deep_link(*shell.app, parsed(c.link));
    EXPECT_THAT(shell.world->log(), ElementsAre("main navigate " + c.target, "main unminimize",
                                                "main show", "main set_focus"))
        << c.link;
    EXPECT_EQ(shell.world->window("main")->url, c.target);
  }
}

TEST_F(OpenDeepLink, IgnoresUnrecognisedLinksWithoutATrace) {
  for (const char* link : {"tavelmir://open/story?id=0", "https://tavelmir.app/story/1",
                           "tavelmir://billing/complete?", "tavelmir://open:8080/story?id=1"}) {
    navigation::open_deep_link(*shell.app, parsed(link));
    EXPECT_THAT(shell.world->log(), IsEmpty()) << link;
  }
}

TEST_F(OpenDeepLink, RestoresAMinimisedWindow) {
  shell.world->set_minimized("main", true);
  navigation::open_deep_link(*shell.app, parsed("tavelmir://open/story?id=1"));
  const auto main = shell.world->window("main");
  EXPECT_FALSE(main->minimized);
  EXPECT_TRUE(main->visible);
  EXPECT_TRUE(main->focused);
}

TEST_F(OpenDeepLink, AFailedNavigationStillBringsTheWindowForward) {
  shell.world->fail("main navigate");
  navigation::open_deep_link(*shell.app, parsed("tavelmir://open/story?id=1"));
  EXPECT_THAT(shell.world->log(), ElementsAre("main navigate " + ORIGIN + "/story/1",
                                              "main unminimize", "main show", "main set_focus"));
}

TEST_F(OpenDeepLink, DoesNothingOnceTheWindowIsClosed) {
  shell.world->user_close("main");
  shell.world->clear_log();
  navigation::open_deep_link(*shell.app, parsed("tavelmir://open/story?id=1"));
  EXPECT_THAT(shell.world->log(), IsEmpty());
}

TEST_F(OpenDeepLink, FromAnotherThreadTheRequestsRunOnTheLoopThread) {
  std::thread other(
      [this] { navigation::open_deep_link(*shell.app, parsed("tavelmir://open/story?id=9")); });
  other.join();
  EXPECT_THAT(shell.world->log(), IsEmpty());
  shell.world->run_posted();
  EXPECT_THAT(shell.world->log(), ElementsAre("main navigate " + ORIGIN + "/story/9",
                                              "main unminimize", "main show", "main set_focus"));
}

TEST(OpenDeepLinkWithoutWindow, DoesNothing) {
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  shell.world->clear_log();
  navigation::open_deep_link(*shell.app, parsed("tavelmir://open/story?id=1"));
  EXPECT_THAT(shell.world->log(), IsEmpty());
}

}  // namespace
}  // namespace tavelmir::testing
