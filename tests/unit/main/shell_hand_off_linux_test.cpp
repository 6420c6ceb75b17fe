// A later launch of the whole shell while another instance runs: it hands over and ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/shell.h"
#include "services/single_instance_facility.h"
#include "support/shell_app.h"

namespace tavelmir::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;

TEST(ShellHandOff, ALaterLaunchHandsOverAndEndsWithZeroBeforeAnyWindow) {
  // The running instance: a shell application holding the lock and the channel, served
  // from this thread.
  ShellApp running;
  ASSERT_TRUE(running.app);
  int hand_offs = 0;
  auto first = services::claim_instance(
      *running.app, [&hand_offs](const platform::App&, std::span<const std::string>,
                                 std::string_view, std::string_view) { ++hand_offs; });
  ASSERT_TRUE(first.channel);

  HeadlessSetup later;
  auto later_world = later.world;
  std::optional<int> status;
  std::thread launch([&] { status = shell::run_shell(std::move(later.backend)); });
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (hand_offs == 0 && std::chrono::steady_clock::now() < end) {
    running.world->run_posted();
    std::this_thread::sleep_for(5ms);
  }
  launch.join();

  EXPECT_EQ(hand_offs, 1);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, shell::HANDED_OVER_STATUS);
  EXPECT_EQ(*status, 0);
  // The back end was never started: no display, no window, no event loop.
  EXPECT_THAT(later_world->log(), IsEmpty());
  EXPECT_EQ(later_world->quit_status(), std::nullopt);
}

}  // namespace
}  // namespace tavelmir::testing
