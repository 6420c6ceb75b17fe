// The Linux hand-off channel: lock, socket, peer check, stale socket, bounded waits, the
// answer, peers that stall or fail, and an instance that is ending.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/hand_off_client_linux.h"
#include "services/hand_off_payload_linux.h"
#include "services/hand_off_server_linux.h"
#include "services/single_instance_facility.h"
#include "support/shell_app.h"
#include "util/handles_linux.h"

namespace tavelmir::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

std::string runtime_path(const std::string& name) {
  return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/app.tavelmir.desktop." + name;
}

sockaddr_un channel_address() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = runtime_path("sock");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Waits of a test's own socket fail after ten seconds instead of hanging the test.
void bound_waits(int fd) {
  const timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

// A connection to the channel, or an invalid descriptor.
util::FileDescriptor connect_to_channel() {
  util::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  bound_waits(fd.get());
  const sockaddr_un address = channel_address();
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    fd.reset();
  }
  return fd;
}

// Connects to the channel, sends the bytes, closes its writing side and waits for the
// one-byte answer; returns it, or nothing when none came.
std::optional<int> send_bytes(const std::string& bytes) {
  const util::FileDescriptor fd = connect_to_channel();
  if (!fd || ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                 static_cast<ssize_t>(bytes.size())) {
    return std::nullopt;
  }
  ::shutdown(fd.get(), SHUT_WR);
  unsigned char answer = 0;
  if (::recv(fd.get(), &answer, 1, 0) != 1) return std::nullopt;
  return answer;
}

constexpr int TAKEN = static_cast<int>(services::HandOffAnswer::Taken);

// A later launch's payload: working directory, then the arguments, program path first.
std::string payload(const std::string& directory, const std::vector<std::string>& arguments) {
  return services::encode_linux_hand_off_payload(directory, arguments);
}

// Sends a hand-off; returns whether it was answered as taken.
bool send_hand_off(const std::string& directory, const std::vector<std::string>& arguments) {
  return send_bytes(payload(directory, arguments)) == TAKEN;
}

struct Channel : ::testing::Test {
  ShellApp shell;
  std::vector<std::string> hand_offs;  // "<directory> <argument count>"
  std::unique_ptr<services::InstanceChannel> channel;

  services::SecondLaunchCallback callback() {
    return [this](const platform::App&, std::span<const std::string> arguments,
                  std::string_view directory, std::string_view /*token*/) {
      hand_offs.push_back(std::string(directory) + " " + std::to_string(arguments.size()));
    };
  }

  void claim() {
    ASSERT_TRUE(shell.app);
    auto claimed = services::claim_instance(*shell.app, callback());
    ASSERT_FALSE(claimed.handed_over) << "no instance runs that could take the launch";
    channel = std::move(claimed.channel);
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
    answered =
        send_hand_off("/home/u", {"/usr/bin/tavelmir-desktop", "tavelmir://open/story?id=42"});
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
    send_hand_off("/a", {"app", "tavelmir://open/story?id=1"});
    send_hand_off("/b", {"app", "tavelmir://open/story?id=2"});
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
  std::thread peer([] { send_hand_off("/w", {"app"}); });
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
  std::optional<services::InstanceClaim> later;
  std::thread launch([&] { later = services::claim_instance(*shell.app, callback()); });
  EXPECT_TRUE(pump_until([&] { return !hand_offs.empty(); }));
  launch.join();

  ASSERT_TRUE(later);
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
    ::_exit(send_bytes(payload("/x", {"app", "tavelmir://open/story?id=666"})) ? 1 : 0);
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

// --- what the running instance answers -----------------------------------------------

constexpr int UNREADABLE = static_cast<int>(services::HandOffAnswer::Unreadable);

TEST_F(Channel, WhatIsNotOnePayloadOfThisVersionIsRefusedAndRunsNothing) {
  claim();
  std::string later_version = payload("/w", {"app", "tavelmir://open/story?id=1"});
  later_version[4] = services::LINUX_HAND_OFF_VERSION + 1;
  const std::string complete = payload("/w", {"app", "tavelmir://open/story?id=1"});
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"the Windows form", "/w|app|tavelmir://open/story?id=1\0"s},
      {"a later version", later_version},
      {"cut short", complete.substr(0, complete.size() - 1)},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    // The refusal comes from the channel's own thread: the loop need not run.
    EXPECT_EQ(send_bytes(c.bytes), UNREADABLE) << c.name;
  }
  pump_until([] { return false; }, 200ms);
  EXPECT_TRUE(hand_offs.empty());
  EXPECT_EQ(shell.deep_links->current_links(), std::nullopt);
}

TEST_F(Channel, APayloadOverTheLimitIsRefusedBeforeItIsAllRead) {
  claim();
  const std::string bytes =
      payload("/w", {"app", std::string(services::MAX_LINUX_HAND_OFF_SIZE, 'x')});
  const auto fd = connect_to_channel();
  ASSERT_TRUE(fd);
  // The instance stops reading at the limit and closes: sending may fail half-way.
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd.get(), SHUT_WR);
  unsigned char answer = 0;
  EXPECT_EQ(::recv(fd.get(), &answer, 1, 0), 1);
  EXPECT_EQ(answer, UNREADABLE);
  EXPECT_TRUE(hand_offs.empty());
}

// --- launches that stall, and failures of the channel ---------------------------------

TEST_F(Channel, ASilentPeerHoldsUpNeitherOtherLaunchesNorTheEnd) {
  claim();
  const auto silent = connect_to_channel();
  ASSERT_TRUE(silent);
  bool answered = false;
  std::thread peer([&] { answered = send_hand_off("/w", {"app", "tavelmir://open/story?id=3"}); });
  // Well before the instance would give up on the silent peer.
  EXPECT_TRUE(pump_until(
      [&] { return !hand_offs.empty(); },
      std::chrono::duration_cast<std::chrono::milliseconds>(services::PEER_TIME_LIMIT / 2)));
  peer.join();
  EXPECT_TRUE(answered);

  const auto before = std::chrono::steady_clock::now();
  channel.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms) << "the end waits for no peer";
  char byte = 0;
  EXPECT_LE(::recv(silent.get(), &byte, 1, 0), 0) << "the silent peer was let go unanswered";
}

TEST_F(Channel, AFailedAcceptIsTriedAgainAndTheLaunchStillArrives) {
  claim();
  // Fill the descriptor table, then free one slot: the launch's socket takes it, and the
  // instance's accept() finds none left (EMFILE).
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  std::vector<util::FileDescriptor> fillers;
  {
    util::FileDescriptor probe(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(probe);
    const rlimit tight{static_cast<rlim_t>(probe.get()) + 16, original.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  }
  for (;;) {
    util::FileDescriptor filler(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!filler) break;
    fillers.push_back(std::move(filler));
  }
  const int open_error = errno;
  fillers.pop_back();
  const auto launch = connect_to_channel();
  const std::string bytes = payload("/w", {"app", "tavelmir://open/story?id=8"});
  const bool sent = launch && ::send(launch.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                  static_cast<ssize_t>(bytes.size());
  pump_until([] { return false; }, 300ms);  // the instance tries, and fails, to accept
  const bool arrived_while_full = !hand_offs.empty();
  fillers.clear();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);

  ASSERT_EQ(open_error, EMFILE);
  ASSERT_TRUE(sent);
  EXPECT_FALSE(arrived_while_full) << "no descriptor was left to accept the launch with";
  ::shutdown(launch.get(), SHUT_WR);
  EXPECT_TRUE(pump_until([&] { return !hand_offs.empty(); }));
  unsigned char answer = 0;
  EXPECT_EQ(::recv(launch.get(), &answer, 1, 0), 1);
  EXPECT_EQ(answer, TAKEN);
  ASSERT_TRUE(shell.deep_links->current_links());
  EXPECT_EQ(shell.deep_links->current_links()->front().href(), "tavelmir://open/story?id=8");
}

TEST_F(Channel, AWorkingDirectoryWithABarArrivesWholeAndTheLinkIsTaken) {
  claim();
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path folder =
      std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "work|with|bars";
  std::filesystem::create_directory(folder);
  std::filesystem::current_path(folder);
  const services::ArgumentSource arguments = [] {
    return std::vector<std::string>{"tavelmir-desktop", "tavelmir://open/story?id=9"};
  };
  std::optional<services::InstanceClaim> later;
  std::thread launch([&] { later = services::claim_instance(*shell.app, callback(), arguments); });
  EXPECT_TRUE(pump_until([&] { return !hand_offs.empty(); }));
  launch.join();
  std::filesystem::current_path(here);

  ASSERT_TRUE(later && later->handed_over);
  EXPECT_THAT(hand_offs, ::testing::ElementsAre(folder.string() + " 2"));
  ASSERT_TRUE(shell.deep_links->current_links());
  EXPECT_EQ(shell.deep_links->current_links()->front().href(), "tavelmir://open/story?id=9");
}

// The facility of a later launch hands over what its argument source gives, not the
// process's own command line, and reports the hand-over as its set-up outcome.
TEST_F(Channel, ALaterLaunchsFacilityHandsOverTheArgumentsOfItsSource) {
  claim();
  ASSERT_TRUE(channel);
  services::SingleInstanceFacility later(nullptr, [] {
    return std::vector<std::string>{"tavelmir-desktop", "tavelmir://open/story?id=11"};
  });
  Result<platform::SetupOutcome> outcome = fail("not set up");
  std::thread launch([&] { outcome = later.setup(*shell.app); });
  EXPECT_TRUE(pump_until([&] { return !hand_offs.empty(); }));
  launch.join();

  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_EQ(*outcome, platform::SetupOutcome::HandedOver);
  EXPECT_FALSE(later.holds_instance());
  EXPECT_THAT(hand_offs, ::testing::ElementsAre(std::filesystem::current_path().string() + " 2"));
  ASSERT_TRUE(shell.deep_links->current_links());
  EXPECT_EQ(shell.deep_links->current_links()->front().href(), "tavelmir://open/story?id=11");
}

// --- launches that find the lock held --------------------------------------------------

// Holds the instance lock as a first instance would, without serving the channel.
struct HeldLock {
  util::FileDescriptor fd{::open(runtime_path("lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
  bool held = fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
};

// A socket bound where the channel's is and listening, never accepting by itself.
util::FileDescriptor bound_listener(int backlog) {
  util::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un address = channel_address();
  ::unlink(address.sun_path);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd.get(), backlog) != 0) {
    fd.reset();
  }
  return fd;
}

TEST_F(Channel, ALaunchWaitsForTheListenerOfAnInstanceThatHasJustTakenTheLock) {
  const HeldLock lock;
  ASSERT_TRUE(lock.held);
  // The launcher's token travels with the payload.
  const std::optional<std::string> old_token =
      std::getenv("XDG_ACTIVATION_TOKEN")
          ? std::optional<std::string>(std::getenv("XDG_ACTIVATION_TOKEN"))
          : std::nullopt;
  ::setenv("XDG_ACTIVATION_TOKEN", "launcher-token-1", 1);
  std::optional<services::InstanceClaim> later;
  std::thread launch([&] { later = services::claim_instance(*shell.app, callback()); });

  // The instance binds its socket a moment after taking the lock.
  std::this_thread::sleep_for(300ms);
  const auto listener = bound_listener(8);
  ASSERT_TRUE(listener);
  pollfd entry{listener.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&entry, 1, services::LISTENER_WAIT_MS), 1) << "the launch tried again";
  const util::FileDescriptor peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  bound_waits(peer.get());
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(peer.get(), buffer, sizeof(buffer), 0)) > 0;) bytes.append(buffer, n);
  const std::uint8_t taken = TAKEN;
  ::send(peer.get(), &taken, 1, MSG_NOSIGNAL);
  launch.join();

  ASSERT_TRUE(later);
  EXPECT_TRUE(later->handed_over);
  const auto hand_off = services::decode_linux_hand_off_payload(bytes);
  if (old_token) {
    ::setenv("XDG_ACTIVATION_TOKEN", old_token->c_str(), 1);
  } else {
    ::unsetenv("XDG_ACTIVATION_TOKEN");
  }
  ASSERT_TRUE(hand_off);
  EXPECT_EQ(hand_off->working_directory, std::filesystem::current_path().string());
  EXPECT_EQ(hand_off->activation_token, "launcher-token-1");
}

TEST_F(Channel, ALaunchEndsWithinTheBoundWhenTheInstanceNeverAnswers) {
  const HeldLock lock;
  ASSERT_TRUE(lock.held);
  for (const bool queue_full : {false, true}) {
    // A listener whose owner is stopped: nobody accepts, nobody answers.
    const auto listener = bound_listener(0);
    ASSERT_TRUE(listener);
    std::vector<util::FileDescriptor> waiting;  // fills the listener's queue
    while (queue_full) {
      util::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      const sockaddr_un address = channel_address();
      if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ASSERT_EQ(errno, EAGAIN);
        break;
      }
      waiting.push_back(std::move(fd));
    }
    const auto before = std::chrono::steady_clock::now();
    const auto later = services::claim_instance(*shell.app, callback());
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_TRUE(later.handed_over) << "queue full: " << queue_full;
    EXPECT_FALSE(later.channel);
    EXPECT_LT(took, std::chrono::milliseconds(services::HAND_OFF_TIMEOUT_MS) + 1s)
        << "queue full: " << queue_full;
  }
}
}  // namespace
}  // namespace tavelmir::testing
