/*
 * Runs a second launch's hand-off through the whole chain in a headless shell: the payload is
 * decoded, its arguments go to the deep-link rule, and the second-launch callback brings the main
 * window forward. The tests read the result from the world's log of window calls, from the stored
 * link and from the window's address. The chain has to run on the loop's thread, which the last
 * test checks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "navigation/main_window.h"
#include "services/hand_off_payload.h"
#include "services/single_instance_facility.h"
#include "support/shell_app.h"
#include "tavelmir/build_settings.h"
#include "util/thread_checker.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using namespace std::string_literals;

const std::string ORIGIN(build::SERVICE_ORIGIN);

// A shell with a minimised main window and a callback that notes the directory and argument count
// before it focuses the window with the hand-off's token.
struct Chain : ::testing::Test {
  ShellApp shell;
  std::vector<std::string> calls;
  services::SecondLaunchCallback callback =
      [this](const platform::App& app, std::span<const std::string> arguments,
             std::string_view directory, std::string_view token) {
        calls.push_back(std::string(directory) + " " + std::to_string(arguments.size()));
        navigation::focus_main_window(app, token);
      };
  void SetUp() override {
    ASSERT_TRUE(shell.app);
    ASSERT_TRUE(navigation::setup_main_window(*shell.app));
    shell.world->set_minimized("main", true);
    // Drops the calls made while setting up, so the log starts with the hand-off.
    shell.world->clear_log();
  }
};

TEST_F(Chain, ALinkIsAcceptedThenTheWindowComesForward) {
  services::run_hand_off_chain(*shell.app, callback,
                               "/home/u|/usr/bin/tavelmir-desktop|tavelmir://open/story?id=42\0"s);
  // The count is 2, the program path and the link; the directory is passed separately.
  EXPECT_THAT(calls, ElementsAre("/home/u 2"));
  // The accepted link adds a navigate and its own unminimize, show and focus to the three calls
  // that a hand-off without a link causes.
  EXPECT_THAT(shell.world->log(),
              ElementsAre("main navigate " + ORIGIN + "/story/42", "main unminimize", "main show",
                          "main set_focus", "main unminimize", "main show", "main set_focus"));
  EXPECT_FALSE(shell.world->window("main")->minimized);
}

TEST_F(Chain, WithoutALinkOnlyTheWindowComesForward) {
  // The second payload has an extra argument, and the third has an empty one after its trailing
  // bar, so neither link stands alone. Even an empty payload still raises the window.
  for (const std::string& payload :
       {"/w|/usr/bin/tavelmir-desktop\0"s, "/w|app|tavelmir://open/story?id=1|x\0"s,
        "/w|app|tavelmir://open/story?id=1|\0"s, ""s}) {
    shell.world->clear_log();
    services::run_hand_off_chain(*shell.app, callback, payload);
    EXPECT_THAT(shell.world->log(), ElementsAre("main unminimize", "main show", "main set_focus"))
        << payload;
  }
  EXPECT_EQ(shell.deep_links->current_links(), std::nullopt);
}

TEST_F(Chain, ALaunchersTokenGoesWithTheWindowsFocusRequest) {
  // Passed as a HandOff, since the bar-separated form used above has no place for a token. With a
  // token, "activate" takes the place of "set_focus".
  const services::HandOff with_token{.working_directory = "/w",
                                     .arguments = {"/usr/bin/tavelmir-desktop"},
                                     .activation_token = "launcher-token-1"};
  services::run_hand_off_chain(*shell.app, callback, with_token);
  EXPECT_THAT(shell.world->log(),
              ElementsAre("main unminimize", "main show", "main activate launcher-token-1"));

  // Without one the window is focused as before, and no token of an earlier hand-off is used.
  shell.world->clear_log();
  services::run_hand_off_chain(*shell.app, callback,
                               services::HandOff{.working_directory = "/w", .arguments = {"app"}});
  EXPECT_THAT(shell.world->log(), ElementsAre("main unminimize", "main show", "main set_focus"));
}

TEST_F(Chain, TwoHandOffsLeaveTheSecondPage) {
  services::run_hand_off_chain(*shell.app, callback, "/w|app|tavelmir://open/story?id=1\0"s);
  services::run_hand_off_chain(*shell.app, callback, "/w|app|tavelmir://open/story?id=2\0"s);
  // Both the page and the stored link must come from the second hand-off; the store is replaced,
  // not added to.
  EXPECT_EQ(shell.world->window("main")->url, ORIGIN + "/story/2");
  ASSERT_TRUE(shell.deep_links->current_links());
  EXPECT_EQ(shell.deep_links->current_links()->front().href(), "tavelmir://open/story?id=2");
}

// Hand-offs arrive on a listener's thread; the chain itself must have been posted to the loop.
using ChainDeathTest = Chain;

TEST_F(ChainDeathTest, RunOffTheLoopThreadItStopsTheProcess) {
  if (!util::THREAD_CHECKS) GTEST_SKIP() << "this build checks no thread rules";
  // The threadsafe style runs the test binary again for the death check instead of continuing in a
  // plain fork, which matters because this statement starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const services::HandOff hand_off{.working_directory = "/w", .arguments = {"app"}};
  EXPECT_DEATH(
      std::thread([&] { services::run_hand_off_chain(*shell.app, callback, hand_off); }).join(),
      "thread rule broken: the hand-off chain ran off its thread");
}

}  // namespace
}  // namespace tavelmir::testing
