#include "navigation/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "config/build_app_context.h"
#include "platform/fatal.h"
#include "support/headless_app.h"
#include "support/recording_facility.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::testing {
namespace {

using navigation::focus_main_window;
using navigation::setup_main_window;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The shipped context on a headless back end; the test's thread is the loop thread.
struct MainWindowFixture : ::testing::Test {
  HeadlessSetup setup;
  std::shared_ptr<platform::headless::HeadlessWorld> world = setup.world;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<RecordingFacility> facility = std::make_shared<RecordingFacility>("a", journal);
  std::optional<platform::App> app;

  void SetUp() override { build(config::build_app_context().value()); }

  void build(config::AppContext context) {
    platform::AppBuilder builder(std::move(setup.backend));
    builder.facility(facility);
    auto built = app_of(std::move(builder).build(std::move(context)));
    ASSERT_TRUE(built);
    app = *built;
    world->clear_log();
  }
};

TEST_F(MainWindowFixture, BuildsTheWindowHiddenThenShowsAndBringsItForward) {
  std::optional<bool> visible_when_created;
  facility->on_window = [&](platform::Window& window) {
    visible_when_created = window.is_visible().value_or(true);
  };
  world->clear_log();

  auto done = setup_main_window(*app);

  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(visible_when_created, false);
  EXPECT_THAT(world->log(), ElementsAre("create main", "main is_visible", "main show",
                                        "main unminimize", "main show", "main set_focus"));
  const auto main = world->window("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->visible);
  EXPECT_TRUE(main->focused);
  EXPECT_EQ(main->url, std::string(build::SERVICE_ORIGIN) + "/");
  EXPECT_EQ(main->declaration.title, "Tavelmir");
}

TEST_F(MainWindowFixture, ABuildFailureEndsTheHookWithThatError) {
  world->fail("create main", "no web view runtime");

  auto done = setup_main_window(*app);

  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message, "no web view runtime");
  EXPECT_THAT(world->log(), ElementsAre("create main"));
}

TEST_F(MainWindowFixture, AShowFailureEndsTheHookBeforeTheFocus) {
  world->fail("main show", "cannot show");

  auto done = setup_main_window(*app);

  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message, "cannot show");
  EXPECT_THAT(world->log(), ElementsAre("create main", "main show"));
}

class FocusFailure : public MainWindowFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(FocusFailure, IsIgnoredAndTheNextRequestIsStillMade) {
  ASSERT_TRUE(setup_main_window(*app));
  world->set_minimized("main", true);
  world->clear_log();
  if (*GetParam() != '\0') world->fail(GetParam());

  focus_main_window(*app);

  EXPECT_THAT(world->log(), ElementsAre("main unminimize", "main show", "main set_focus"));
}

INSTANTIATE_TEST_SUITE_P(EachRequest, FocusFailure,
                         ::testing::Values("", "main unminimize", "main show", "main set_focus"));

TEST_F(MainWindowFixture, FocusRestoresAMinimisedWindowAndTwiceIsLikeOnce) {
  ASSERT_TRUE(setup_main_window(*app));
  world->set_minimized("main", true);
  world->set_visible("main", false);

  focus_main_window(*app);
  const auto once = world->window("main");
  focus_main_window(*app);
  const auto twice = world->window("main");

  ASSERT_TRUE(once && twice);
  EXPECT_FALSE(once->minimized);
  EXPECT_TRUE(once->visible);
  EXPECT_TRUE(once->focused);
  EXPECT_EQ(twice->minimized, once->minimized);
  EXPECT_EQ(twice->visible, once->visible);
  EXPECT_EQ(twice->focused, once->focused);
}

TEST_F(MainWindowFixture, FocusWithoutAWindowDoesNothing) {
  focus_main_window(*app);

  EXPECT_THAT(world->log(), IsEmpty());
}

TEST_F(MainWindowFixture, FocusAfterTheUserClosedTheWindowCreatesNone) {
  ASSERT_TRUE(setup_main_window(*app));
  world->user_close("main");
  world->clear_log();

  focus_main_window(*app);

  EXPECT_THAT(world->log(), IsEmpty());
  EXPECT_FALSE(app->get_window("main"));
}

TEST_F(MainWindowFixture, FocusFromAnotherThreadIsCarriedOutOnTheLoopThread) {
  ASSERT_TRUE(setup_main_window(*app));
  world->clear_log();

  std::thread other([this] { focus_main_window(*app); });
  other.join();
  EXPECT_THAT(world->log(), IsEmpty());
  world->run_posted();

  EXPECT_THAT(world->log(), ElementsAre("main unminimize", "main show", "main set_focus"));
}

TEST(MainWindowDeathTest, AConfigurationWithoutWindowsStopsTheProcess) {
  HeadlessSetup setup;
  auto context = config::build_app_context().value();
  context.config.windows.clear();
  auto app = app_of(platform::AppBuilder(std::move(setup.backend)).build(std::move(context)));
  ASSERT_TRUE(app);

  // The call never returns, so there is no result to look at.
  EXPECT_EXIT(ignore_result(setup_main_window(*app)), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "the configuration file is expected to declare the main window");
}

}  // namespace
}  // namespace tavelmir::testing
