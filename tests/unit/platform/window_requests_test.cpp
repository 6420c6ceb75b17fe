#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <variant>

#include "platform/app.h"
#include "support/headless_app.h"
#include "support/recording_facility.h"
#include "url/url.h"
#include "util/thread_checker.h"

namespace tavelmir::testing {
namespace {

using platform::headless::RunMode;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

url::Url parse_url(std::string_view text) { return url::parse(text).value(); }

// An application whose loop thread is the test's thread until run() is called.
struct WindowFixture : ::testing::Test {
  HeadlessSetup setup;
  std::shared_ptr<platform::headless::HeadlessWorld> world = setup.world;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<RecordingFacility> facility = std::make_shared<RecordingFacility>("a", journal);
  std::optional<platform::App> app;

  void SetUp() override {
    platform::AppBuilder builder(std::move(setup.backend));
    builder.facility(facility);
    auto built = app_of(std::move(builder).build(config::AppContext{}));
    ASSERT_TRUE(built);
    app = *built;
    world->clear_log();
  }
};

TEST_F(WindowFixture, RequestsOnTheLoopThreadRunAtOnceInOrder) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);

  EXPECT_TRUE(main->set_size({800, 600}));
  EXPECT_TRUE(main->set_position({10, -20}));
  EXPECT_TRUE(main->navigate(parse_url("https://example.test/a")));
  EXPECT_TRUE(main->maximize());
  EXPECT_TRUE(main->show());
  EXPECT_TRUE(main->activate("token-1"));

  EXPECT_THAT(world->log(),
              ElementsAre("create main", "main set_size 800x600", "main set_position 10,-20",
                          "main navigate https://example.test/a", "main maximize", "main show",
                          "main activate token-1"));
  EXPECT_EQ(main->inner_size(), platform::PhysicalSize(800, 600));
  EXPECT_EQ(main->outer_position(), platform::PhysicalPosition(10, -20));
  EXPECT_EQ(main->is_maximized(), true);
  EXPECT_EQ(main->is_visible(), true);
}

TEST_F(WindowFixture, ANativeFailureIsReturnedToTheCaller) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  world->fail("main show", "window station locked");
  world->fail("main is_minimized", "no answer");

  auto shown = main->show();
  auto minimized = main->is_minimized();

  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().message, "window station locked");
  ASSERT_FALSE(minimized);
  EXPECT_EQ(minimized.error().message, "no answer");
}

TEST_F(WindowFixture, RequestsFromAnotherThreadAreQueuedToTheLoopThread) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  world->clear_log();

  Status shown, navigated;
  std::thread other([&] {
    shown = main->show();
    navigated = main->navigate(parse_url("https://example.test/b"));
  });
  other.join();

  // Queued requests report success at once and nothing has happened yet.
  EXPECT_TRUE(shown);
  EXPECT_TRUE(navigated);
  EXPECT_THAT(world->log(), IsEmpty());
  EXPECT_EQ(world->window("main")->visible, false);

  EXPECT_EQ(world->run_posted(), 2u);  // on this, the loop thread
  EXPECT_THAT(world->log(), ElementsAre("main show", "main navigate https://example.test/b"));
  EXPECT_EQ(world->window("main")->visible, true);
}

// A back end that ran the queue somewhere else would hand the native window to two threads.
TEST_F(WindowFixture, AQueuedRequestRunOffTheLoopThreadStopsTheProcess) {
  if (!util::THREAD_CHECKS) GTEST_SKIP() << "this build checks no thread rules";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  std::thread([&] { ASSERT_TRUE(main->show()); }).join();
  EXPECT_DEATH(std::thread([&] { world->run_posted(); }).join(),
               "thread rule broken: a queued window request ran off its thread");
}

TEST_F(WindowFixture, AQueryFromAnotherThreadGetsTheLoopThreadsAnswer) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  world->set_minimized("main", true);
  world->clear_log();
  std::thread other;
  Result<bool> minimized = fail("not asked");
  // While the loop runs, another thread asks and waits, then ends the loop.
  world->post([&] {
    other = std::thread([&] {
      minimized = main->is_minimized();
      app->exit(0);
    });
  });

  auto status = app->run();
  other.join();

  ASSERT_TRUE(status);
  ASSERT_TRUE(minimized) << minimized.error().message;
  EXPECT_TRUE(*minimized);
  // The headless world marks every request made off the loop thread; there is none.
  EXPECT_THAT(world->log(), ElementsAre("main is_minimized", "quit 0"));
}

TEST_F(WindowFixture, EveryRequestOnADestroyedWindowFails) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  world->user_close("main");
  world->clear_log();

  EXPECT_FALSE(main->show());
  EXPECT_FALSE(main->set_focus());
  EXPECT_FALSE(main->activate("token-1"));
  EXPECT_FALSE(main->is_visible());
  EXPECT_FALSE(main->available_monitors());
  Status shown_elsewhere;
  Result<bool> visible_elsewhere;
  std::thread other([&] {
    shown_elsewhere = main->show();
    visible_elsewhere = main->is_visible();
  });
  other.join();
  EXPECT_FALSE(shown_elsewhere);
  EXPECT_FALSE(visible_elsewhere);
  EXPECT_EQ(world->posted_count(), 1u);  // only the clean-up of the destroyed window
  EXPECT_THAT(world->log(), IsEmpty());
  EXPECT_FALSE(app->get_window("main"));
}

TEST_F(WindowFixture, AQueryAfterTheLoopHasEndedFailsInsteadOfWaiting) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  world->set_run_mode(RunMode::UntilIdle);
  ASSERT_TRUE(app->run());

  Result<bool> visible = true;
  Status shown;
  std::thread other([&] {
    visible = main->is_visible();
    shown = main->show();
  });
  other.join();

  ASSERT_FALSE(visible);
  EXPECT_EQ(visible.error().message, "the event loop has ended");
  EXPECT_FALSE(shown);
}

TEST_F(WindowFixture, AWindowHandleDoesNotKeepTheApplicationAlive) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  const platform::WeakApp weak = app->downgrade();

  app.reset();

  EXPECT_FALSE(weak.lock().has_value()) << "the window handle kept the application alive";
  EXPECT_FALSE(main->show());
  EXPECT_FALSE(main->is_visible());
  EXPECT_FALSE(main->available_monitors());
}

TEST_F(WindowFixture, FacilitiesSeeEachNewWindowInsideTheBuildAlreadyRegistered) {
  std::optional<bool> registered, visible;
  facility->on_window = [&](platform::Window& window) {
    registered = app->get_window(window.label()).has_value();
    visible = window.is_visible().value_or(true);
  };

  auto main = build_window(*app, "main");

  ASSERT_TRUE(main);
  EXPECT_THAT(journal->entries(), ElementsAre("a setup", "a window main"));
  EXPECT_EQ(registered, true);
  EXPECT_EQ(visible, false);  // declared hidden
}

TEST_F(WindowFixture, ALabelIsUsedOnce) {
  ASSERT_TRUE(build_window(*app, "main"));

  EXPECT_FALSE(app->window_builder(declaration("main")));
  EXPECT_TRUE(app->window_builder(declaration("second")));
}

TEST_F(WindowFixture, WindowsAreBuiltOnTheLoopThreadOnly) {
  auto builder = app->window_builder(declaration("main"));
  ASSERT_TRUE(builder);
  Result<platform::Window> built = fail("not built");
  std::thread other([&] { built = builder->build(); });
  other.join();

  EXPECT_FALSE(built);
  EXPECT_THAT(world->log(), IsEmpty());
}

TEST_F(WindowFixture, SubscribersReceiveTheWindowsEventsInOrder) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  std::vector<std::string> seen;
  main->on_event([&seen](const platform::WindowEvent& event) {
    if (auto moved = std::get_if<platform::WindowMoved>(&event)) {
      seen.push_back("moved " + std::to_string(moved->position.x) + "," +
                     std::to_string(moved->position.y));
    } else if (auto resized = std::get_if<platform::WindowResized>(&event)) {
      seen.push_back("resized " + std::to_string(resized->size.width) + "x" +
                     std::to_string(resized->size.height));
    } else if (std::holds_alternative<platform::WindowCloseRequested>(event)) {
      seen.push_back("close-requested");
    } else {
      seen.push_back("destroyed");
    }
  });

  world->user_move("main", {5, 6});
  world->user_resize("main", {640, 480});
  world->user_close("main");

  EXPECT_THAT(seen, ElementsAre("moved 5,6", "resized 640x480", "close-requested", "destroyed"));
}

TEST_F(WindowFixture, WithoutHooksNavigationsProceedAndNewWindowsAreRefused) {
  ASSERT_TRUE(build_window(*app, "main"));
  const auto target = parse_url("https://elsewhere.test/");

  EXPECT_EQ(world->page_navigates("main", target), true);
  EXPECT_EQ(world->page_opens_window("main", target), platform::NewWindowResponse::Deny);
}

TEST_F(WindowFixture, TheWindowsHooksDecideItsNavigations) {
  std::vector<std::string> asked;
  auto builder = app->window_builder(declaration("main"));
  ASSERT_TRUE(builder);
  builder
      ->on_navigation([&asked](const url::Url& target) {
        asked.emplace_back(target.href());
        return false;
      })
      .on_new_window([&asked](const url::Url& target, const platform::NewWindowFeatures&) {
        asked.push_back("new " + std::string(target.href()));
        return platform::NewWindowResponse::Deny;
      });
  ASSERT_TRUE(builder->build());

  EXPECT_EQ(world->page_navigates("main", parse_url("https://a.test/")), false);
  EXPECT_EQ(world->page_opens_window("main", parse_url("https://b.test/")),
            platform::NewWindowResponse::Deny);
  EXPECT_THAT(asked, ElementsAre("https://a.test/", "new https://b.test/"));
}

TEST_F(WindowFixture, MonitorsComeFromTheBackEnd) {
  auto main = build_window(*app, "main");
  ASSERT_TRUE(main);
  const std::vector<platform::Monitor> monitors{{0, 0, 2560, 1440}, {-1920, 200, 1920, 1080}};
  world->set_monitors(monitors);

  EXPECT_EQ(main->available_monitors(), monitors);
}

}  // namespace
}  // namespace tavelmir::testing
