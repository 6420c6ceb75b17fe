#include "navigation/deep_link_intake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/main_window.h"
#include "support/shell_app.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string ORIGIN(build::SERVICE_ORIGIN);

std::vector<std::string> navigations(const std::vector<std::string>& log) {
  std::vector<std::string> targets;
  for (const auto& entry : log) {
    if (entry.starts_with("main navigate ")) targets.push_back(entry.substr(14));
  }
  return targets;
}

TEST(DeepLinkIntake, ALaunchLinkOpensAfterTheStartUrl) {
  ShellApp shell({"tavelmir-desktop", "tavelmir://open/story?id=42"});
  ASSERT_TRUE(shell.app);

  ASSERT_TRUE(navigation::setup_main_window(*shell.app));

  const auto log = shell.world->log();
  EXPECT_THAT(navigations(log), ElementsAre(ORIGIN + "/story/42"));
  EXPECT_EQ(shell.world->window("main")->url, ORIGIN + "/story/42");
  EXPECT_EQ(log.back(), "main set_focus");
}

TEST(DeepLinkIntake, AnUnrecognisedLaunchLinkStaysOnTheStartUrl) {
  ShellApp shell({"tavelmir-desktop", "tavelmir://open/story?id=x"});
  ASSERT_TRUE(shell.app);
  ASSERT_TRUE(navigation::setup_main_window(*shell.app));
  EXPECT_THAT(navigations(shell.world->log()), IsEmpty());
  EXPECT_EQ(shell.world->window("main")->url, ORIGIN + "/");
}

struct PayloadCase {
  std::string payload;
  std::vector<std::string> targets;
};

class NewUrlEvent : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(NewUrlEvent, OpensEveryLinkOfAWellFormedPayloadOnly) {
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  ASSERT_TRUE(navigation::setup_main_window(*shell.app));
  shell.world->clear_log();

  shell.app->emit("deep-link://new-url", GetParam().payload);

  EXPECT_THAT(navigations(shell.world->log()), ElementsAreArray(GetParam().targets))
      << GetParam().payload;
}

// What the payload decoder takes and refuses is tested with it (new_url_payload_test.cpp);
// here, that a decoded payload's links all go to the router and a refused one opens none.
INSTANTIATE_TEST_SUITE_P(
    Payloads, NewUrlEvent,
    ::testing::Values(
        PayloadCase{R"(["tavelmir://open/story?id=42"])", {ORIGIN + "/story/42"}},
        PayloadCase{R"( [ "tavelmir://open/story?id=1" , "tavelmir://billing/complete" ] )",
                    {ORIGIN + "/story/1", ORIGIN + "/account?billing=complete"}},
        PayloadCase{R"(["https://example.com/", "tavelmir://open/story?id=3"])",
                    {ORIGIN + "/story/3"}},  // unrecognised links are the router's to drop
        PayloadCase{R"(["tavelmir://open/story?id=1", "not a url"])", {}},
        PayloadCase{R"(["tavelmir://open/story?id=1"] x)", {}}));

TEST(DeepLinkIntake, TheSubscriptionOutlivesTheWindow) {
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  ASSERT_TRUE(navigation::setup_main_window(*shell.app));
  shell.world->user_close("main");
  shell.world->clear_log();

  shell.app->emit("deep-link://new-url", R"(["tavelmir://open/story?id=1"])");

  EXPECT_THAT(shell.world->log(), IsEmpty());
}

TEST(DeepLinkIntake, AHandedOverLinkReachesTheRunningWindow) {
  ShellApp shell;
  ASSERT_TRUE(shell.app);
  ASSERT_TRUE(navigation::setup_main_window(*shell.app));
  shell.world->clear_log();

  const std::vector<std::string> forwarded = {"tavelmir-desktop", "tavelmir://open/story?id=5"};
  shell.deep_links->accept_link_arguments(forwarded);

  EXPECT_THAT(shell.world->log(), ElementsAre("main navigate " + ORIGIN + "/story/5",
                                              "main unminimize", "main show", "main set_focus"));
}

}  // namespace
}  // namespace tavelmir::testing
