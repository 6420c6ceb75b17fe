// The Linux hand-off channel: lock, socket, peer check, stale socket, bounded waits.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "services/single_instance_facility.h"
#include "support/shell_app.h"

namespace tavelmir::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

std::string runtime_path(const std::string& name) {
  return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/app.tavelmir.desktop." + name;
}

// Connects to the channel, sends the bytes, closes its writing side and waits for the
// one-byte answer; returns whether it came.
bool send_hand_off(const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = runtime_path("sock");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  bool answered = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    answered = ::recv(fd, &answer, 1, 0) == 1;
  }
  ::close(fd);
  return answered;
}

struct Channel : ::testing::Test {
  ShellApp shell;
  std::vector<std::string> hand_offs;  // "<directory> <argument count>"
  std::unique_ptr<services::InstanceChannel> channel;

  services::SecondLaunchCallback callback() {
    return [this](const platform::App&, std::span<const std::string> arguments,
                  std::string_view directory) {
      hand_offs.push_back(std::string(directory) + " " + std::to_string(arguments.size()));
    };
  }

  void claim() {
    ASSERT_TRUE(shell.app);
    auto claimed = services::claim_instance(*shell.app, callback());
    ASSERT_TRUE(claimed);
    ASSERT_FALSE(claimed->handed_over) << "no instance runs that could take the launch";
    channel = std::move(claimed->channel);
  }

  // Runs posted tasks on this (the loop) thread until the predicate holds or time is up.
  template <class Predicate>
  bool pump_until(Predicate done, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      shell.world->run_posted();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }

  void TearDown() override { channel.reset(); }
};

TEST_F(Channel, AHandOffRunsTheChainOnTheLoopThreadThenIsAnswered) {
  claim();
  ASSERT_TRUE(channel) << "the first claim makes the first instance";
  bool answered = false;
  std::thread peer([&] {
    answered = send_hand_off("/home/u|/usr/bin/tavelmir-desktop|tavelmir://open/story?id=42\0"s);
  });
  EXPECT_TRUE(pump_until([&] { return !hand_offs.empty(); }));
  peer.join();
  EXPECT_TRUE(answered);
  EXPECT_THAT(hand_offs, ::testing::ElementsAre("/home/u 2"));
  ASSERT_TRUE(shell.deep_links->current_links());
  EXPECT_EQ(shell.deep_links->current_links()->front().href(), "tavelmir://open/story?id=42");
}

TEST_F(Channel, TwoHandOffsInARowAreHandledOneAfterTheOther) {
  claim();
  std::thread peer([] {
    send_hand_off("/a|app|tavelmir://open/story?id=1\0"s);
    send_hand_off("/b|app|tavelmir://open/story?id=2\0"s);
  });
  EXPECT_TRUE(pump_until([&] { return hand_offs.size() == 2; }));
  peer.join();
  EXPECT_THAT(hand_offs, ::testing::ElementsAre("/a 2", "/b 2"));
  EXPECT_EQ(shell.deep_links->current_links()->front().href(), "tavelmir://open/story?id=2");
}

TEST_F(Channel, AStaleSocketOfADeadInstanceIsReplaced) {
  // A socket file bound by an instance that is gone: nobody listens on it.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = runtime_path("sock");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(stale);

  claim();
  ASSERT_TRUE(channel);
  std::thread peer([] { send_hand_off("/w|app\0"s); });
  EXPECT_TRUE(pump_until([&] { return !hand_offs.empty(); }));
  peer.join();
}

TEST_F(Channel, TheLockIsReleasedAtExitSoTheNextLaunchIsFirst) {
  claim();
  ASSERT_TRUE(channel);
  channel.reset();
  EXPECT_NE(::access(runtime_path("sock").c_str(), F_OK), 0) << "the socket is removed";
  claim();
  EXPECT_TRUE(channel);
}

TEST_F(Channel, ALockHeldWithoutAListenerMakesAFullInstanceWithoutHandOffRole) {
  const int held = ::open(runtime_path("lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  claim();  // does not end the process: nobody answers on the socket
  EXPECT_FALSE(channel);
  ::close(held);
}

TEST_F(Channel, ALaterLaunchReportsTheHandOverAsAValueAndTheRunningInstanceGetsIt) {
  claim();
  ASSERT_TRUE(channel);

  // The later launch blocks until the running instance has answered, and that instance
  // answers from its loop thread: this thread.
  Result<services::InstanceClaim> later = fail("not claimed");
  std::thread launch([&] { later = services::claim_instance(*shell.app, callback()); });
  EXPECT_TRUE(pump_until([&] { return !hand_offs.empty(); }));
  launch.join();

  ASSERT_TRUE(later) << later.error().message;
  EXPECT_TRUE(later->handed_over);
  EXPECT_FALSE(later->channel) << "a later launch keeps no channel";
  ASSERT_EQ(hand_offs.size(), 1u);
  EXPECT_TRUE(hand_offs.front().starts_with(std::filesystem::current_path().string() + " "));
}

TEST_F(Channel, APeerOfAnotherUserIsRefusedUnread) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  claim();
  ASSERT_TRUE(channel);
  // Let the other user reach the socket: only the peer check stands in the way now.
  const std::string folder = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(runtime_path("sock").c_str(), 0666), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(send_hand_off("/x|app|tavelmir://open/story?id=666\0"s) ? 1 : 0);
  }
  int status = 0;
  std::thread reaper([&] { ::waitpid(child, &status, 0); });
  pump_until([] { return false; }, 500ms);
  reaper.join();
  ::chmod(folder.c_str(), 0700);

  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the peer got no answer";
  EXPECT_TRUE(hand_offs.empty());
  EXPECT_EQ(shell.deep_links->current_links(), std::nullopt);
}

}  // namespace
}  // namespace tavelmir::testing
