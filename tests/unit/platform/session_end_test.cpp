// The session's end, as Win32 tells each top-level window: the facilities hear Exit inside
// the window's call (the process may be ended right after it), once, and the loop then ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/app.h"
#include "support/headless_app.h"
#include "support/recording_facility.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Writes, at Exit, where the main window is then: proof that Exit came while it still
// existed. Runs `at_exit` after that.
class ExitProbe final : public platform::Facility {
 public:
  explicit ExitProbe(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  std::string_view name() const override { return "probe"; }
  Result<platform::SetupOutcome> setup(platform::App&) override {
    return platform::SetupOutcome::Continue;
  }
  void on_run_event(platform::App& app, platform::RunEvent event) override {
    if (event != platform::RunEvent::Exit) return;
    auto main = app.get_window("main");
    auto position = main ? main->outer_position() : fail("no main window");
    journal_->add(position ? "probe exit main at " + std::to_string(position->x) + "," +
                                 std::to_string(position->y)
                           : "probe exit: " + position.error().message);
    if (at_exit) at_exit();
  }
  std::function<void()> at_exit;

 private:
  std::shared_ptr<Journal> journal_;
};

struct SessionFixture {
  HeadlessSetup setup;
  std::shared_ptr<platform::headless::HeadlessWorld> world = setup.world;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<ExitProbe> probe = std::make_shared<ExitProbe>(journal);

  Result<platform::App> build(platform::SetupHook hook) {
    platform::AppBuilder builder(std::move(setup.backend));
    builder.facility(std::make_shared<RecordingFacility>("a", journal))
        .facility(probe)
        .setup(std::move(hook));
    return app_of(std::move(builder).build(config::AppContext{}));
  }
};

Status build_windows(const platform::App& app, std::initializer_list<const char*> labels) {
  for (const char* label : labels) {
    if (auto window = build_window(app, label); !window) return std::unexpected(window.error());
  }
  return {};
}

TEST(SessionEnd, ExitIsHeardInsideTheFirstWindowsCallOnlyAndTheLoopEndsWithZero) {
  SessionFixture fixture;
  auto world = fixture.world;
  auto journal = fixture.journal;
  auto app = fixture.build([](platform::App& app) -> Status {
    return build_windows(app, {"main", "other"});
  });
  ASSERT_TRUE(app) << app.error().message;
  world->post([world, journal] {
    world->user_move("main", {40, 30});
    // Every top-level window hears of the session's end.
    world->session_ends("main");
    journal->add("main's call returned");
    world->session_ends("other");
    journal->add("other's call returned");
  });

  auto status = app->run();

  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(*status, 0);
  EXPECT_THAT(journal->entries(), ElementsAre("a setup", "a window main", "a window other",
                                              "a ready", "a exit", "probe exit main at 40,30",
                                              "main's call returned", "other's call returned"));
}

TEST(SessionEnd, DuringStartUpItIsHeardAsExitAndReadyNeverFollows) {
  SessionFixture fixture;
  auto world = fixture.world;
  auto journal = fixture.journal;
  auto app = fixture.build([world, journal](platform::App& app) -> Status {
    if (auto built = build_windows(app, {"main"}); !built) return built;
    world->session_ends("main");
    journal->add("hook returned");
    return {};
  });
  ASSERT_TRUE(app) << app.error().message;

  auto status = app->run();

  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(*status, 0);
  EXPECT_THAT(journal->entries(), ElementsAre("a setup", "a window main", "a exit",
                                              "probe exit main at 0,0", "hook returned"));
}

// A facility's Exit may wait for its own thread, and that thread for an answer from the loop
// thread, which is busy with the session's end: the waiting call must fail, not hang.
TEST(SessionEnd, ACallWaitingForTheLoopThreadFailsSoThatExitCanWaitForItsThread) {
  SessionFixture fixture;
  auto world = fixture.world;
  std::thread asker;
  std::optional<Result<bool>> answer;
  fixture.probe->at_exit = [&] {
    if (asker.joinable()) asker.join();
  };
  auto app = fixture.build([&](platform::App& app) -> Status {
    if (auto built = build_windows(app, {"main"}); !built) return built;
    const std::size_t queued = world->posted_count();
    asker = std::thread([main = *app.get_window("main"), &answer] { answer = main.is_visible(); });
    // The question is queued to the loop thread, which is here and will not get to it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (world->posted_count() == queued && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (world->posted_count() == queued) return fail("the question was never queued");
    world->session_ends("main");
    return {};
  });
  ASSERT_TRUE(app) << app.error().message;

  auto status = app->run();

  ASSERT_TRUE(status) << status.error().message;
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(*answer);
  EXPECT_THAT(answer->error().message, HasSubstr("the session is ending"));
}

TEST(SessionEnd, AfterTheLoopHasEndedByAnotherWayExitIsNotHeardAgain) {
  SessionFixture fixture;
  auto world = fixture.world;
  auto app = fixture.build([](platform::App& app) -> Status {
    if (auto built = build_windows(app, {"main"}); !built) return built;
    app.exit(3);
    return {};
  });
  ASSERT_TRUE(app) << app.error().message;

  auto status = app->run();
  // A window that outlives the loop still tells of the session's end.
  world->session_ends("main");

  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(*status, 3);
  EXPECT_THAT(fixture.journal->entries(), ElementsAre("a setup", "a window main", "a ready",
                                                      "a exit", "probe exit main at 0,0"));
}

}  // namespace
}  // namespace tavelmir::testing
