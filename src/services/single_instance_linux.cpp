// Linux: an flock'ed lock file decides; a Unix stream socket beside it, in a folder only
// this user can enter, carries hand-offs. Peers of another uid are refused unread.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "services/activation_token_linux.h"
#include "services/hand_off_client_linux.h"
#include "services/hand_off_payload_linux.h"
#include "services/hand_off_server_linux.h"
#include "services/instance_folder_linux.h"
#include "services/process_arguments.h"
#include "services/single_instance_facility.h"
#include "util/handles_linux.h"

namespace tavelmir::services {
namespace {

using Clock = std::chrono::steady_clock;
using util::FileDescriptor;

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

std::string working_directory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

class LinuxInstance final : public InstanceChannel {
 public:
  LinuxInstance(FileDescriptor lock, std::string socket_path,
                std::shared_ptr<std::atomic<bool>> declining)
      : lock_(std::move(lock)),
        socket_path_(std::move(socket_path)),
        declining_(std::move(declining)) {}

  void serve(std::unique_ptr<HandOffServer> server) { server_ = std::move(server); }

  ~LinuxInstance() override {
    server_.reset();  // stops serving at once
    ::unlink(socket_path_.c_str());
    // The lock goes with its descriptor, after the socket: a launch that still finds the
    // lock held retries until it can take it.
  }
  LinuxInstance(const LinuxInstance&) = delete;
  LinuxInstance& operator=(const LinuxInstance&) = delete;

  void decline_hand_offs() override { declining_->store(true); }

 private:
  FileDescriptor lock_;
  std::string socket_path_;
  std::shared_ptr<std::atomic<bool>> declining_;
  std::unique_ptr<HandOffServer> server_;
};

// Each complete hand-off runs its chain on the event-loop thread and is answered from
// there. A hand-off the instance no longer runs (it is shutting down, or its loop has
// ended) drops its reply, which tells the launch to take over.
HandOffServer::Delivery deliver_to(platform::WeakApp weak_app, SecondLaunchCallback callback,
                                   std::shared_ptr<std::atomic<bool>> declining) {
  return [weak_app = std::move(weak_app), callback = std::move(callback),
          declining = std::move(declining)](HandOff hand_off, std::shared_ptr<HandOffReply> reply) {
    if (*declining) return;
    // The strong handle lives only for the posting.
    const auto app = weak_app.lock();
    if (!app) return;
    app->post(
        [weak_app, callback, declining, hand_off = std::move(hand_off), reply = std::move(reply)] {
          if (*declining) return;
          const auto running = weak_app.lock();
          if (!running) return;
          run_hand_off_chain(*running, callback, hand_off);
          reply->answer(HandOffAnswer::Taken);
        });
  };
}

// This launch holds the lock: it binds the socket and serves it.
InstanceClaim become_first(const platform::App& app, SecondLaunchCallback callback,
                           FileDescriptor lock, const std::string& socket_path,
                           const sockaddr_un& address) {
  // A socket left by a dead instance is stale: the lock proves it.
  ::unlink(socket_path.c_str());
  FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener ||
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0) {
    return InstanceClaim{};  // keeps running, without a hand-off channel
  }
  auto declining = std::make_shared<std::atomic<bool>>(false);
  auto instance = std::make_unique<LinuxInstance>(std::move(lock), socket_path, declining);
  auto server = HandOffServer::start(std::move(listener),
                                     deliver_to(app.downgrade(), std::move(callback), declining));
  if (!server) return InstanceClaim{};
  instance->serve(std::move(*server));
  return InstanceClaim{.channel = std::move(instance)};
}

}  // namespace

InstanceClaim claim_instance(const platform::App& app, SecondLaunchCallback callback,
                             const ArgumentSource& arguments) {
  const std::string& identifier = app.context().config.identifier;
  const auto folder = instance_folder(identifier, std::getenv("XDG_RUNTIME_DIR"),
                                      std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
  if (!folder) return InstanceClaim{};  // no safe place: run on its own
  const std::string lock_path = *folder + "/" + identifier + ".lock";
  const std::string socket_path = *folder + "/" + identifier + ".sock";
  const auto address = socket_address(socket_path);
  if (!address) return InstanceClaim{};

  FileDescriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return InstanceClaim{};

  const auto handed_over = [](std::string trouble = {}) {
    return InstanceClaim{.channel = nullptr, .handed_over = true, .hand_off_trouble = trouble};
  };
  const auto start = Clock::now();
  // Every step of a hand-off ends by this deadline, whatever the running instance does.
  const auto deadline = start + std::chrono::milliseconds(HAND_OFF_TIMEOUT_MS);
  // A held lock with nobody listening: the first instance may be binding right now.
  auto listener_wait_end = start + std::chrono::milliseconds(LISTENER_WAIT_MS);
  std::string payload;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      return become_first(app, std::move(callback), std::move(lock), socket_path, *address);
    }
    if (payload.empty()) {
      payload = encode_linux_hand_off_payload(working_directory(), arguments_from(arguments),
                                              launch_activation_token());
    }
    const auto attempt = try_hand_off(*address, payload, deadline);
    const auto now = Clock::now();
    switch (attempt) {
      case HandOffAttempt::Taken:
        return handed_over();
      case HandOffAttempt::Refused:
        return handed_over("the running instance refused the hand-off");
      case HandOffAttempt::NoAnswer:
        return handed_over(
            "the running instance did not answer the hand-off in time; it opens the link "
            "once it runs again");
      case HandOffAttempt::Busy:
        if (now >= deadline) {
          return handed_over("the running instance's queue stayed full; the hand-off is lost");
        }
        break;
      case HandOffAttempt::ShuttingDown:
        // The instance is ending: its lock comes free in a moment, and this launch, with
        // its link, becomes the first instance.
        listener_wait_end = deadline;
        if (now >= deadline) return InstanceClaim{};
        break;
      case HandOffAttempt::NotListening:
        if (now >= listener_wait_end) return InstanceClaim{};  // a full instance
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_INTERVAL_MS));
  }
}

}  // namespace tavelmir::services
