/*
 * Checks how a build brings an application up and how it ends. Facilities are set up in the order
 * they were registered, and only then is the back end initialised; a failure or a hand-over in a
 * facility stops that sequence, so the later ones are not reached. The tests follow the sequence
 * through two records, the journal of the facilities and the log of the headless world. Weak
 * handles taken during setup show whether the application is released once a build ends without
 * one, and the last tests check the same handles on a finished application.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "platform/app.h"
#include "support/headless_app.h"
#include "support/recording_facility.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(AppBuilder, SetsFacilitiesUpInRegistrationOrderThenInitialisesTheBackEnd) {
  HeadlessSetup setup;
  auto journal = std::make_shared<Journal>();
  auto first = std::make_shared<RecordingFacility>("first", journal);
  auto third = std::make_shared<RecordingFacility>("third", journal);
  // The placeholder entry tells a hook that never ran from one that ran and saw an empty log;
  // IsEmpty passes only in the second case.
  std::vector<std::string> log_at_first_setup{"not set up"};
  std::vector<std::string> log_at_third_setup{"not set up"};
  first->on_setup = [&](platform::App&) -> Result<platform::SetupOutcome> {
    log_at_first_setup = setup.world->log();
    return platform::SetupOutcome::Continue;
  };
  third->on_setup = [&](platform::App&) -> Result<platform::SetupOutcome> {
    log_at_third_setup = setup.world->log();
    return platform::SetupOutcome::Continue;
  };
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(first)
      .facility(std::make_shared<RecordingFacility>("second", journal))
      .facility(third);

  auto app = app_of(std::move(builder).build(config::AppContext{}));

  ASSERT_TRUE(app) << app.error().message;
  EXPECT_THAT(log_at_first_setup, IsEmpty());
  EXPECT_THAT(log_at_third_setup, IsEmpty());
  EXPECT_THAT(setup.world->log(), ElementsAre("init"));
  EXPECT_THAT(journal->entries(), ElementsAre("first setup", "second setup", "third setup"));
}

// Posting is possible before the back end is initialised. The task is held, not run inside
// build(), so `ran` is still false after the build and turns true with run_posted().
TEST(AppBuilder, ATaskPostedDuringSetupRunsOnceTheLoopRuns) {
  HeadlessSetup setup;
  auto journal = std::make_shared<Journal>();
  auto posting = std::make_shared<RecordingFacility>("first", journal);
  bool ran = false;
  posting->on_setup = [&ran](platform::App& app) -> Result<platform::SetupOutcome> {
    app.post([&ran] { ran = true; });
    return platform::SetupOutcome::Continue;
  };
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(posting);

  auto app = app_of(std::move(builder).build(config::AppContext{}));

  ASSERT_TRUE(app) << app.error().message;
  EXPECT_FALSE(ran);
  setup.world->run_posted();
  EXPECT_TRUE(ran);
}

// The facility's own message comes out of build() unchanged. The journal still lists "second",
// whose setup was entered and failed, but not "third".
TEST(AppBuilder, AFailingFacilityEndsTheBuildAndLaterOnesAreNotSetUp) {
  HeadlessSetup setup;
  auto journal = std::make_shared<Journal>();
  auto broken = std::make_shared<RecordingFacility>("second", journal);
  broken->on_setup = [](platform::App&) -> Result<platform::SetupOutcome> {
    return fail("state folder unreadable");
  };
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(std::make_shared<RecordingFacility>("first", journal))
      .facility(broken)
      .facility(std::make_shared<RecordingFacility>("third", journal));

  auto app = app_of(std::move(builder).build(config::AppContext{}));

  ASSERT_FALSE(app);
  EXPECT_EQ(app.error().message, "state folder unreadable");
  EXPECT_THAT(journal->entries(), ElementsAre("first setup", "second setup"));
}

TEST(AppBuilder, ABackEndThatCannotStartFailsTheBuildAndReleasesTheFacilities) {
  HeadlessSetup setup;
  setup.world->fail("init", "no display");
  auto journal = std::make_shared<Journal>();
  auto first = std::make_shared<RecordingFacility>("first", journal);
  // A weak handle can be carried out of the hook without keeping the application alive, so a lock
  // that fails after the build shows that no strong handle was left behind.
  platform::WeakApp seen;
  first->on_setup = [&seen](platform::App& app) -> Result<platform::SetupOutcome> {
    seen = app.downgrade();
    return platform::SetupOutcome::Continue;
  };
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(first);

  auto app = app_of(std::move(builder).build(config::AppContext{}));

  ASSERT_FALSE(app);
  EXPECT_EQ(app.error().message, "no display");
  EXPECT_THAT(journal->entries(), ElementsAre("first setup"));
  EXPECT_FALSE(seen.lock().has_value()) << "the application outlived the failed build";
}

TEST(AppBuilder, FacilitiesAreFoundByTheirType) {
  HeadlessSetup setup;
  auto journal = std::make_shared<Journal>();
  auto recording = std::make_shared<RecordingFacility>("first", journal);
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(recording).facility(std::make_shared<RecordingFacility>("second", journal));
  auto app = app_of(std::move(builder).build(config::AppContext{}));
  ASSERT_TRUE(app);

  // Two facilities of this type are registered, and the lookup gives the very object registered
  // first. A type that was never registered gives a null pointer, so callers have to check the
  // result.
  EXPECT_EQ(app->facility<RecordingFacility>(), recording);  // the first of its type
  EXPECT_EQ(app->facility<OtherFacility>(), nullptr);
  EXPECT_EQ(app->facilities().size(), 2u);
}

TEST(AppBuilder, TheContextIsReachableFromEveryClone) {
  HeadlessSetup setup;
  config::AppContext context;
  context.config.identifier = "app.example.test";
  auto app = app_of(platform::AppBuilder(std::move(setup.backend)).build(std::move(context)));
  ASSERT_TRUE(app);

  const platform::App clone = *app;
  EXPECT_EQ(clone.context().config.identifier, "app.example.test");
  // Equal addresses show that copies of an App share one context instead of each holding its own.
  EXPECT_EQ(&clone.context(), &app->context());
}

TEST(AppBuilder, AHandOverEndsTheBuildAndReleasesWhatWasBuilt) {
  HeadlessSetup setup;
  auto journal = std::make_shared<Journal>();
  auto deciding = std::make_shared<RecordingFacility>("first", journal);
  platform::WeakApp seen;
  deciding->on_setup = [&seen](platform::App& app) -> Result<platform::SetupOutcome> {
    seen = app.downgrade();
    return platform::SetupOutcome::HandedOver;
  };
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(deciding).facility(std::make_shared<RecordingFacility>("second", journal));

  // The result is kept whole, because a hand-over is a success that holds HandedOver in place of
  // an App. It must not be treated as an error: the launch has simply found that it has nothing
  // left to run.
  auto built = std::move(builder).build(config::AppContext{});

  ASSERT_TRUE(built) << built.error().message;
  EXPECT_TRUE(std::holds_alternative<platform::HandedOver>(*built));
  EXPECT_THAT(journal->entries(), ElementsAre("first setup"));
  EXPECT_FALSE(seen.lock().has_value()) << "the application outlived the hand-over";
  EXPECT_THAT(setup.world->log(), IsEmpty()) << "a launch that hands over starts no back end";
}

TEST(WeakApp, LocksWhileTheApplicationLivesAndNeverKeepsItAlive) {
  HeadlessSetup setup;
  auto app = app_of(platform::AppBuilder(std::move(setup.backend)).build(config::AppContext{}));
  ASSERT_TRUE(app);
  const platform::WeakApp weak = app->downgrade();
  ASSERT_TRUE(weak.lock());
  EXPECT_EQ(&weak.lock()->context(), &app->context());

  // Assigning an error destroys the App held in the result, which is the last strong handle. The
  // handles locked in the checks above were temporaries and ended with their statements, so they
  // do not count.
  app = fail("dropped");

  EXPECT_FALSE(weak.lock().has_value());
  EXPECT_FALSE(platform::WeakApp().lock().has_value());
}

TEST(WeakApp, AListenerHoldingTheWeakHandleDoesNotFormACycle) {
  HeadlessSetup setup;
  auto app = app_of(platform::AppBuilder(std::move(setup.backend)).build(config::AppContext{}));
  ASSERT_TRUE(app);
  const platform::WeakApp weak = app->downgrade();
  // The application keeps its listeners, so one that captured an App by value would hold its own
  // owner and neither would be released. The weak handle breaks that ring, and a listener has to
  // lock it on each use.
  app->listen("x://y", [weak](const platform::AppEvent&) { (void)weak.lock(); });

  app = fail("dropped");

  EXPECT_FALSE(weak.lock().has_value());
}

}  // namespace
}  // namespace tavelmir::testing
