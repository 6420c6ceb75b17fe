#include "main/shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fatal.h"
#include "support/headless_app.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::testing {
namespace {

using platform::headless::IDLE_STATUS;
using platform::headless::RunMode;
using ::testing::ElementsAre;

TEST(Shell, StartsWithTheMainWindowOnTheServiceInFrontAndFocused) {
  HeadlessSetup setup;
  auto world = setup.world;
  world->set_run_mode(RunMode::UntilIdle);

  const int status = shell::run_shell(std::move(setup.backend));

  EXPECT_EQ(status, IDLE_STATUS);
  // Without a state file the window-state facility records the new window as it is; the
  // loop, idle, then ends, and the exit records the window once more before the file is
  // written.
  EXPECT_THAT(world->log(),
              ElementsAre("init", "create main", "main inner_size", "main outer_position",
                          "main is_maximized", "main show", "main unminimize", "main show",
                          "main set_focus", "main is_maximized", "main is_minimized",
                          "main inner_size", "main outer_position"));
  const auto main = world->window("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->visible);
  EXPECT_TRUE(main->focused);
  EXPECT_EQ(main->url, std::string(build::SERVICE_ORIGIN) + "/");
}

TEST(Shell, ClosingTheMainWindowEndsWithStatusZero) {
  HeadlessSetup setup;
  auto world = setup.world;
  world->post([world] { world->user_close("main"); });

  const int status = shell::run_shell(std::move(setup.backend));

  EXPECT_EQ(status, 0);
  EXPECT_EQ(world->quit_status(), 0);
}

TEST(ShellDeathTest, ABuildFailureStopsWithItsMessage) {
  HeadlessSetup setup;
  setup.world->fail("init", "cannot open display");

  EXPECT_EXIT(shell::run_shell(std::move(setup.backend)),
              ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "^failed to start the Tavelmir desktop app: cannot open display\n$");
}

TEST(ShellDeathTest, AFailingStartUpHookStopsWithItsMessage) {
  HeadlessSetup setup;
  setup.world->fail("create main", "no web view runtime");

  EXPECT_EXIT(shell::run_shell(std::move(setup.backend)),
              ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "^Failed to setup app: error encountered during setup hook: no web view runtime\n$");
}

}  // namespace
}  // namespace tavelmir::testing
