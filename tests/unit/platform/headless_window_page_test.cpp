// A window's page on the headless back end, scripted as an engine reports it and read back
// from what the window's engine was asked to do: the same paths the native windows take,
// from the engine's report through the window page to the engine's calls.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "config/build_app_context.h"
#include "platform/page/offline_recovery.h"
#include "support/headless_app.h"

namespace tavelmir::testing {
namespace {

using namespace std::chrono_literals;
using platform::LoadFailure;
using platform::WindowPage;
using Clock = WindowPage::Clock;
using Log = std::vector<std::string>;

struct HeadlessWindowPage : ::testing::Test {
  HeadlessSetup setup;
  std::shared_ptr<platform::headless::HeadlessWorld> world = setup.world;
  std::optional<platform::App> app;
  std::string origin;
  std::string story;
  const Clock::time_point t0 = Clock::now();

  void SetUp() override {
    auto context = config::build_app_context();
    ASSERT_TRUE(context);
    origin = context->config.frontend_dist.origin();
    story = origin + "/story/5";
    platform::AppBuilder builder(std::move(setup.backend));
    auto built = app_of(std::move(builder).build(*context));
    ASSERT_TRUE(built);
    app = *built;
  }

  void open_main(platform::EngineTraits traits = {}) {
    world->set_engine_traits(traits);
    auto window = declaration("main");
    window.start_url = url::parse(origin + "/").value();
    auto builder = app->window_builder(window);
    ASSERT_TRUE(builder);
    ASSERT_TRUE(builder->build());
    world->clear_log();
  }

  // What the window's engine was asked since the last look.
  Log engine_calls() {
    Log calls;
    for (auto& entry : world->log()) {
      if (entry.starts_with("main page ")) calls.push_back(entry.substr(10));
    }
    world->clear_log();
    return calls;
  }
  std::string own_page() const { return world->window("main")->own_page; }
};

TEST_F(HeadlessWindowPage, OfflineThenTheNetworkChangesThenAReloadKeyThenTheServiceAnswers) {
  open_main();
  ASSERT_TRUE(world->page_loads("main", story, LoadFailure::NoNetwork));
  EXPECT_EQ(engine_calls(), Log{"show_html"});
  EXPECT_NE(own_page().find("Tavelmir cannot be reached"), std::string::npos) << own_page();
  EXPECT_EQ(world->retry_due("main"), 1s) << "the first retry of the back-off";

  world->network_changes();
  EXPECT_EQ(engine_calls(), Log{"load " + story}) << "a network change retries at once";
  ASSERT_TRUE(world->page_loads("main", story, LoadFailure::NoNetwork));
  EXPECT_EQ(engine_calls(), Log{"show_html"});

  EXPECT_EQ(world->user_presses_reload("main", false, t0), true) << "the shell takes the key";
  EXPECT_EQ(engine_calls(), Log{"load " + story}) << "a reload on the own page is a retry";
  ASSERT_TRUE(world->page_loads("main", story));
  EXPECT_EQ(own_page(), "");
  EXPECT_EQ(world->window("main")->url, story);
  EXPECT_EQ(world->retry_due("main"), std::nullopt) << "no retry once the service answers";
  EXPECT_EQ(world->user_presses_reload("main", true, t0 + 1s), false);
  EXPECT_EQ(engine_calls(), Log{"reload bypassing the cache"}) << "the engine's own reload";
}

TEST_F(HeadlessWindowPage, TheTimerRetriesUntilTheServiceAnswers) {
  open_main();
  ASSERT_TRUE(world->page_loads("main", story, LoadFailure::NotAnswering));
  engine_calls();
  ASSERT_TRUE(world->fire_retry_timer("main"));
  EXPECT_EQ(engine_calls(), Log{"load " + story});
  ASSERT_TRUE(world->page_loads("main", story, LoadFailure::NotAnswering));
  EXPECT_EQ(world->retry_due("main"), 2s) << "the back-off grows";
  world->fail("main page load");
  ASSERT_TRUE(world->fire_retry_timer("main"));
  EXPECT_EQ(world->retry_due("main"), 4s) << "a load that cannot start is tried again later";
}

TEST_F(HeadlessWindowPage, AStuckPageTakesTheReloadKeyThenCrashesAreRecovered) {
  open_main();
  ASSERT_TRUE(world->page_loads("main", story));
  world->page("main")->on_unresponsive(t0);
  EXPECT_EQ(world->user_presses_reload("main", false, t0 + 1s), true);
  EXPECT_EQ(engine_calls(), Log{"restart_and_load " + story}) << "a stuck page is loaded anew";

  world->page("main")->on_process_gone(WindowPage::ProcessGone::Page, t0 + 2s);
  EXPECT_EQ(engine_calls(), Log{"load " + story}) << "the restart was no crash: one crash";
  world->page("main")->on_process_gone(WindowPage::ProcessGone::Page, t0 + 3s);
  EXPECT_EQ(engine_calls(), Log{"load " + story});
  world->page("main")->on_process_gone(WindowPage::ProcessGone::Page, t0 + 4s);
  EXPECT_EQ(engine_calls(), Log{"show_html"}) << "three crashes in a minute";
  EXPECT_NE(own_page().find(origin), std::string::npos) << "a link back to the service";
}

TEST_F(HeadlessWindowPage, ALostEngineThatCannotBeRenewedLeavesTheWindowAsItIs) {
  open_main({platform::UnresponsiveSignal::Repeated, false});
  ASSERT_TRUE(world->page_loads("main", story));
  world->fail("main page renew");
  world->page("main")->on_process_gone(WindowPage::ProcessGone::Engine, t0);
  EXPECT_EQ(engine_calls(), Log{"renew"}) << "nothing loaded into a view that is not there";
  world->succeed("main page renew");
  world->page("main")->on_process_gone(WindowPage::ProcessGone::Engine, t0 + 1s);
  EXPECT_EQ(engine_calls(), (Log{"renew", "load " + story})) << "the page it had, in a new view";
}

TEST_F(HeadlessWindowPage, WhatThePageWentThroughReachesTheWindowsSubscribers) {
  open_main();
  std::vector<platform::PageIncident> incidents;
  app->get_window("main")->on_event([&](const platform::WindowEvent& event) {
    if (const auto* incident = std::get_if<platform::PageIncident>(&event)) {
      incidents.push_back(*incident);
    }
  });
  ASSERT_TRUE(world->page_loads("main", story));
  world->page("main")->on_process_gone(WindowPage::ProcessGone::Page, t0, "crashed");
  EXPECT_EQ(incidents, (std::vector<platform::PageIncident>{
                           {"page's process ended (crashed): page loaded again", story}}));
}

TEST_F(HeadlessWindowPage, AWindowThatIsGoneHearsNothing) {
  open_main();
  ASSERT_TRUE(world->page_loads("main", story, LoadFailure::NoNetwork));
  engine_calls();
  world->user_close("main");
  world->run_posted();
  EXPECT_EQ(world->page("main"), nullptr);
  EXPECT_FALSE(world->page_loads("main", story));
  EXPECT_EQ(world->user_presses_reload("main", false, t0), std::nullopt);
  EXPECT_FALSE(world->fire_retry_timer("main"));
  world->network_changes();
  EXPECT_EQ(engine_calls(), Log{}) << "no load for a window that is gone";
}

}  // namespace
}  // namespace tavelmir::testing
