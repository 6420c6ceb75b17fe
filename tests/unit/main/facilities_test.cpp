// The shell's four facilities as register_facilities assembles them.
#include "main/facilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/build_app_context.h"
#include "services/deep_link_facility.h"
#include "services/opener_facility.h"
#include "services/single_instance_facility.h"
#include "services/window_state_facility.h"
#include "services/window_state_file.h"
#include "services/window_state_reader.h"
#include "support/headless_app.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;

// Registered after the shell's facilities: tells what it finds when it hears of the exit.
class ExitObserver final : public platform::Facility {
 public:
  explicit ExitObserver(std::function<void()> on_exit) : on_exit_(std::move(on_exit)) {}
  std::string_view name() const override { return "observer"; }
  Result<platform::SetupOutcome> setup(platform::App&) override {
    return platform::SetupOutcome::Continue;
  }
  void on_run_event(platform::App&, platform::RunEvent event) override {
    if (event == platform::RunEvent::Exit) on_exit_();
  }

 private:
  std::function<void()> on_exit_;
};

std::vector<std::string> names(const platform::App& app) {
  std::vector<std::string> found;
  for (const auto& facility : app.facilities()) found.emplace_back(facility->name());
  return found;
}

TEST(Facilities, AreRegisteredInTheirFixedOrderWithTheShellsSettings) {
  HeadlessSetup setup;
  platform::AppBuilder builder(std::move(setup.backend));
  shell::register_facilities(builder);
  auto app = app_of(std::move(builder).build(config::build_app_context().value()));
  ASSERT_TRUE(app) << app.error().message;

  EXPECT_THAT(names(*app), ElementsAre("single-instance", "deep-link", "window-state", "opener"));
  const auto& facilities = app->facilities();
  ASSERT_EQ(facilities.size(), 4u);
  EXPECT_TRUE(std::dynamic_pointer_cast<services::SingleInstanceFacility>(facilities[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<services::DeepLinkFacility>(facilities[1]));
  EXPECT_TRUE(std::dynamic_pointer_cast<services::OpenerFacility>(facilities[3]));
  const auto window_state = std::dynamic_pointer_cast<services::WindowStateFacility>(facilities[2]);
  ASSERT_TRUE(window_state);
  EXPECT_EQ(window_state->aspects().bits(), 7u);
  EXPECT_EQ(window_state->file_name(), ".window-state.json");
}

TEST(Facilities, AtExitTheStateFileIsWrittenBeforeLaterFacilitiesHearOfIt) {
  HeadlessSetup setup;
  auto world = setup.world;
  const auto context = config::build_app_context().value();
  const auto state_file =
      services::roaming_app_folder(context.config.identifier).value() / ".window-state.json";
  bool written_before_last_heard = false;
  auto last = std::make_shared<ExitObserver>(
      [&] { written_before_last_heard = std::filesystem::exists(state_file); });

  platform::AppBuilder builder(std::move(setup.backend));
  shell::register_facilities(builder);
  builder.facility(last);
  builder.setup([](platform::App& app) -> Status {
    auto window = build_window(app, "main");
    if (!window) return std::unexpected(window.error());
    return {};
  });
  auto app = app_of(std::move(builder).build(context));
  ASSERT_TRUE(app) << app.error().message;
  ASSERT_FALSE(std::filesystem::exists(state_file));

  world->post([world] {
    world->user_move("main", {40, 30});
    world->user_close("main");
  });
  auto status = app->run();
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(written_before_last_heard);
  const auto records = services::load_window_states(state_file);
  ASSERT_TRUE(records.contains("main"));
  EXPECT_EQ(records.at("main").x, 40);
  EXPECT_EQ(records.at("main").y, 30);
}

}  // namespace
}  // namespace tavelmir::testing
