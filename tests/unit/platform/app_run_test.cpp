/*
 * Runs the whole life of an application on the headless back end: build, start-up hook, ready,
 * window events, exit. Two recording facilities write each call they get into one shared journal,
 * whose entries the tests compare with the expected order, while run returns the status or the
 * error that ended the loop. Work that must happen inside the loop is either done in the hook or
 * posted before run is called.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/app.h"
#include "support/headless_app.h"
#include "support/recording_facility.h"

namespace tavelmir::testing {
namespace {

using platform::headless::IDLE_STATUS;
using platform::headless::RunMode;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Two recording facilities, "a" then "b", and a start-up hook.
struct RunFixture {
  HeadlessSetup setup;
  // Shared by the fixture and both facilities, so one list shows the order of calls across them,
  // and a test can add its own entries.
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();

  Result<platform::App> build(platform::SetupHook hook) {
    // Moves the backend out of the setup, so build may be called only once for each fixture. Tests
    // that need the world afterwards reach it through setup.world, which stays in place.
    platform::AppBuilder builder(std::move(setup.backend));
    builder.facility(std::make_shared<RecordingFacility>("a", journal))
        .facility(std::make_shared<RecordingFacility>("b", journal))
        .setup(std::move(hook));
    return app_of(std::move(builder).build(config::AppContext{}));
  }
};

TEST(AppRun, TheStartUpHookRunsOnceWhenTheLoopIsReadyThenFacilitiesHearReady) {
  RunFixture fixture;
  // Nothing in this test asks the application to exit. In this mode run still returns, with
  // IDLE_STATUS in place of an exit status.
  fixture.setup.world->set_run_mode(RunMode::UntilIdle);
  int hook_calls = 0;
  auto app = fixture.build([&](platform::App& app) -> Status {
    ++hook_calls;
    // The hook writes into the facilities' journal, which pins it between the last "setup" and the
    // first "ready".
    fixture.journal->add("hook");
    EXPECT_TRUE(app.is_loop_thread());
    return {};
  });
  ASSERT_TRUE(app);

  auto status = app->run();

  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(*status, IDLE_STATUS);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_THAT(fixture.journal->entries(),
              ElementsAre("a setup", "b setup", "hook", "a ready", "b ready", "a exit", "b exit"));
}

TEST(AppRun, ClosingTheLastWindowRequestsExitAndTheLoopEndsWithZero) {
  RunFixture fixture;
  auto world = fixture.setup.world;
  auto app = fixture.build([](platform::App& app) -> Status {
    auto main = build_window(app, "main");
    return main ? Status{} : std::unexpected(main.error());
  });
  ASSERT_TRUE(app);
  // Queued before run, when no window exists yet. The close takes effect only after the hook has
  // built "main" and the facilities have heard ready, as the expected journal shows.
  world->post([world] { world->user_close("main"); });

  auto status = app->run();

  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(*status, 0);
  EXPECT_THAT(world->log(), Contains("quit 0"));
  EXPECT_FALSE(app->get_window("main"));
  EXPECT_THAT(fixture.journal->entries(),
              ElementsAre("a setup", "b setup", "a window main", "b window main", "a ready",
                          "b ready", "a exit-requested", "b exit-requested", "a exit", "b exit"));
}

TEST(AppRun, ClosingOneOfTwoWindowsKeepsTheApplicationRunning) {
  RunFixture fixture;
  auto world = fixture.setup.world;
  world->set_run_mode(RunMode::UntilIdle);
  auto app = fixture.build([](platform::App& app) -> Status {
    if (auto main = build_window(app, "main"); !main) return std::unexpected(main.error());
    if (auto other = build_window(app, "other"); !other) return std::unexpected(other.error());
    return {};
  });
  ASSERT_TRUE(app);
  world->post([world] { world->user_close("other"); });

  auto status = app->run();

  ASSERT_TRUE(status);
  EXPECT_EQ(*status, IDLE_STATUS);
  EXPECT_TRUE(app->get_window("main"));
  EXPECT_FALSE(app->get_window("other"));
  // Closing "other" leaves "main" open, so no exit may be requested. Facility "a" is first in line
  // and would have recorded the request.
  EXPECT_THAT(fixture.journal->entries(), Not(Contains("a exit-requested")));
}

TEST(AppRun, AFailingStartUpHookStopsTheLoopWithItsText) {
  RunFixture fixture;
  auto app = fixture.build([](platform::App&) -> Status { return fail("no web view runtime"); });
  ASSERT_TRUE(app);

  auto status = app->run();

  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "error encountered during setup hook: no web view runtime");
  // The process stops next: the facilities neither start nor save anything.
  EXPECT_THAT(fixture.journal->entries(), ElementsAre("a setup", "b setup"));
}

TEST(AppRun, ExitFromAnotherThreadEndsTheLoopWithItsStatus) {
  RunFixture fixture;
  std::thread other;
  auto app = fixture.build([&other](platform::App& app) -> Status {
    // The thread captures its own copy of the handle, because the hook's reference parameter need
    // not outlive the call. The thread object lives in the test, so it can be joined once the loop
    // has ended.
    other = std::thread([app] { app.exit(7); });
    return {};
  });
  ASSERT_TRUE(app);

  auto status = app->run();
  other.join();

  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 7);
  EXPECT_THAT(fixture.journal->entries(), Contains("b exit"));
}

TEST(AppRun, TheLoopRunsOnlyOnce) {
  RunFixture fixture;
  fixture.setup.world->set_run_mode(RunMode::UntilIdle);
  // A null hook is allowed: the first run below must still succeed, so only the second one can
  // fail the test.
  auto app = fixture.build(nullptr);
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->run());

  EXPECT_FALSE(app->run());
}

TEST(AppRun, APostedTaskRunsOnTheLoopThreadNeverInsideThePost) {
  RunFixture fixture;
  std::thread other;
  bool posting = false;
  // Starts as true so that a task that never runs fails the last check as well as one that runs
  // too early.
  bool ran_inside_post = true;
  auto app = fixture.build([&](platform::App& app) -> Status {
    // Posted from the loop thread itself: it must wait for the loop, not run at once.
    posting = true;
    // The task copies the flag when it runs. Run inside post it would read true; run later by the
    // loop it reads false, since the hook has reset the flag by then.
    app.post([&] { ran_inside_post = posting; });
    posting = false;
    // Posted from another thread: it runs on the loop thread.
    other = std::thread([app] {
      app.post([app] {
        // Status 5 is reachable only through this branch, so the status that run returns proves
        // which thread ran the task.
        if (app.is_loop_thread()) app.exit(5);
      });
    });
    return {};
  });
  ASSERT_TRUE(app);

  auto status = app->run();
  other.join();

  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 5) << "the task from the other thread did not run on the loop thread";
  EXPECT_FALSE(ran_inside_post);
}

}  // namespace
}  // namespace tavelmir::testing
