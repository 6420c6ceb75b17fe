// The Linux hand-off between separate processes: a stopped first instance, launches started
// together, and an instance that is ending. Each launch is a headless shell with the real
// single-instance and deep-link facilities. (What a hand-off carries is tested in one
// process, with the launch's arguments given: single_instance_linux_test.cpp.)
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/build_app_context.h"
#include "services/deep_link_facility.h"
#include "services/peer_process.h"
#include "services/single_instance_facility.h"
#include "support/headless_app.h"

namespace tavelmir::testing {
namespace {

using namespace std::chrono_literals;

const std::string PEER = HAND_OFF_PEER;

std::string story(int id) { return "tavelmir://open/story?id=" + std::to_string(id); }

// The bound of a launch, with room for starting the process.
constexpr auto LAUNCH_BOUND = std::chrono::milliseconds(services::HAND_OFF_TIMEOUT_MS) + 2s;

std::unique_ptr<PeerProcess> launch(const std::vector<std::string>& arguments,
                                    const std::string& directory = {}) {
  std::vector<std::string> argv{PEER};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<PeerProcess>(PEER, argv, directory);
}

// The inode numbers of the process's sockets.
std::set<std::string> socket_inodes(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
  }
  return inodes;
}

// The process has a connected Unix socket (state 03 in /proc/net/unix).
bool has_connected_socket(pid_t pid) {
  const auto inodes = socket_inodes(pid);
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode;
    fields >> num >> refs >> protocol >> flags >> type >> state >> inode;
    if (state == "03" && inodes.contains(inode)) return true;
  }
  return false;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Closes the instance's input, as the test's user closing its window, and waits for it.
void close_instance(PeerProcess& instance) {
  instance.close_input();
  EXPECT_EQ(instance.read_line(5s), "exit");
  EXPECT_EQ(instance.wait(5s), 0);
}

TEST(HandOffProcesses, AStoppedInstanceHoldsNoLaunchPastTheBoundAndLosesNoLink) {
  const auto first = launch({});
  ASSERT_EQ(first->read_line(10s), "first -");
  first->signal(SIGSTOP);

  // Fifteen launches, all alive together; each is started once the one before it has
  // connected, so the order of their links is known.
  std::vector<std::unique_ptr<PeerProcess>> later;
  for (int id = 1; id <= 15; ++id) {
    later.push_back(launch({story(id)}));
    ASSERT_TRUE(wait_until([&] { return has_connected_socket(later.back()->pid()); }, 5s))
        << "launch " << id << " did not connect";
  }
  for (std::size_t i = 0; i < later.size(); ++i) {
    EXPECT_EQ(later[i]->wait(LAUNCH_BOUND + 5s), 0) << "launch " << i + 1;
    EXPECT_LT(later[i]->lifetime(), LAUNCH_BOUND) << "launch " << i + 1;
    EXPECT_EQ(later[i]->read_line(1s), "handed-over") << "launch " << i + 1;
  }

  first->signal(SIGCONT);
  for (int id = 1; id <= 15; ++id) EXPECT_EQ(first->read_line(5s), "hand-off " + story(id));
  close_instance(*first);
}

TEST(HandOffProcesses, TwoLaunchesStartedTogetherMakeOneInstance) {
  for (int round = 0; round < 5; ++round) {
    auto a = launch({story(1)});
    auto b = launch({story(2)});
    const auto said_a = a->read_line(10s);
    const auto said_b = b->read_line(10s);
    ASSERT_TRUE(said_a && said_b) << "round " << round;
    const bool a_first = said_a->starts_with("first");
    auto& instance = a_first ? *a : *b;
    EXPECT_EQ(a_first ? *said_b : *said_a, "handed-over") << "round " << round;
    EXPECT_EQ(a_first ? *said_a : *said_b, "first " + story(a_first ? 1 : 2)) << "round " << round;
    EXPECT_EQ(instance.read_line(5s), "hand-off " + story(a_first ? 2 : 1)) << "round " << round;
    close_instance(instance);
    EXPECT_EQ((a_first ? b : a)->wait(5s), 0);
  }
}

TEST(HandOffProcesses, ALaunchThatReachesAnEndingInstanceBecomesTheFirstWithItsLink) {
  // The ending instance is this process, its loop run by the test: the launch's hand-off
  // is read and queued to the loop, then the exit is requested before the loop runs it.
  HeadlessSetup setup;
  const auto world = setup.world;
  int hand_offs = 0;
  auto single_instance = std::make_shared<services::SingleInstanceFacility>(
      [&hand_offs](const platform::App&, std::span<const std::string>, std::string_view,
                   std::string_view) { ++hand_offs; });
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(single_instance);
  builder.facility(std::make_shared<services::DeepLinkFacility>(
      [] { return std::vector<std::string>{"tavelmir-desktop"}; }));
  auto app = app_of(std::move(builder).build(config::build_app_context().value()));
  ASSERT_TRUE(app);
  ASSERT_TRUE(single_instance->holds_instance());

  const std::size_t queued_before = world->posted_count();
  const auto later = launch({story(5)});
  ASSERT_TRUE(wait_until([&] { return world->posted_count() > queued_before; }, 5s));
  single_instance->on_run_event(*app, platform::RunEvent::ExitRequested);
  world->run_posted();
  EXPECT_EQ(hand_offs, 0) << "the ending instance runs no hand-off";

  // Told that the instance is ending, the launch waits for the lock.
  EXPECT_EQ(later->read_line(500ms), std::nullopt);
  single_instance->on_run_event(*app, platform::RunEvent::Exit);
  EXPECT_FALSE(single_instance->holds_instance());
  EXPECT_EQ(later->read_line(LAUNCH_BOUND), "first " + story(5));
  close_instance(*later);
}

}  // namespace
}  // namespace tavelmir::testing
