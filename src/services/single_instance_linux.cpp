// Linux: an flock'ed lock file decides; a Unix stream socket beside it, in a folder only
// this user can enter, carries hand-offs. Peers of another uid are refused unread.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "services/handoff_payload.h"
#include "services/process_arguments.h"
#include "services/single_instance_facility.h"
#include "util/handles_linux.h"

namespace tavelmir::services {
namespace {

constexpr std::size_t MAX_PAYLOAD = 1 << 20;

using util::FileDescriptor;

// $XDG_RUNTIME_DIR, or a private folder in the temporary directory; either must be a
// real folder owned by us that nobody else can enter.
std::optional<std::string> private_folder() {
  std::string folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/') {
    folder = runtime;
  } else {
    const char* temporary = std::getenv("TMPDIR");
    folder = std::string(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp") +
             "/tavelmir-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0) {
    return std::nullopt;
  }
  return folder;
}

bool peer_is_us(int socket) {
  struct ucred credentials {};
  socklen_t size = sizeof(credentials);
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::getuid();
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Waits until the descriptor is ready or the deadline passes.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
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

// A later launch: sends the payload and waits (bounded) for the answer.
void hand_over(int socket) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(HAND_OFF_TIMEOUT_MS);
  const std::string payload = encode_handoff_payload(working_directory(), process_arguments());
  std::size_t sent = 0;
  while (sent < payload.size()) {
    if (!wait_for(socket, POLLOUT, deadline)) return;
    const ssize_t n = ::send(socket, payload.data() + sent, payload.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(socket, SHUT_WR);
  char answer = 0;
  if (wait_for(socket, POLLIN, deadline)) (void)::recv(socket, &answer, 1, 0);
}

// Reads one hand-off: everything up to the peer's end of writing, bounded in size and time.
std::optional<std::string> read_payload(int socket) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(HAND_OFF_TIMEOUT_MS);
  std::string payload;
  char buffer[4096];
  for (;;) {
    if (!wait_for(socket, POLLIN, deadline)) return std::nullopt;
    const ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return payload;
    if (payload.size() + static_cast<std::size_t>(n) > MAX_PAYLOAD) return std::nullopt;
    payload.append(buffer, static_cast<std::size_t>(n));
  }
}

class LinuxInstance final : public InstanceChannel {
 public:
  LinuxInstance(FileDescriptor lock, FileDescriptor listener, std::string socket_path,
                platform::WeakApp app, SecondLaunchCallback callback)
      : lock_(std::move(lock)),
        listener_(std::move(listener)),
        socket_path_(std::move(socket_path)),
        thread_([this, app = std::move(app), callback = std::move(callback)] {
          accept_loop(app, callback);
        }) {}

  ~LinuxInstance() override {
    ::shutdown(listener_.get(), SHUT_RDWR);  // wakes accept()
    thread_.join();
    ::unlink(socket_path_.c_str());
    // The lock goes with its descriptor.
  }
  LinuxInstance(const LinuxInstance&) = delete;
  LinuxInstance& operator=(const LinuxInstance&) = delete;

 private:
  void accept_loop(const platform::WeakApp& weak_app, const SecondLaunchCallback& callback) {
    for (;;) {
      FileDescriptor peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // shut down
      }
      if (!peer_is_us(peer.get())) continue;  // refused before anything is read
      auto payload = read_payload(peer.get());
      if (!payload) continue;
      // The chain runs on the event-loop thread; the answer goes out once it has run.
      auto done = std::make_shared<std::promise<void>>();
      auto finished = done->get_future();
      {
        // The strong handle lives only for the posting: this thread never keeps the
        // application alive, so it is never the one that ends it.
        const auto app = weak_app.lock();
        if (!app) return;  // the application has ended
        app->post([weak_app, callback, done, payload = std::move(*payload)] {
          if (const auto running = weak_app.lock()) run_hand_off_chain(*running, callback, payload);
          done->set_value();
        });
      }
      if (finished.wait_for(std::chrono::milliseconds(HAND_OFF_TIMEOUT_MS)) ==
          std::future_status::ready) {
        const char answer = 1;
        (void)::send(peer.get(), &answer, 1, MSG_NOSIGNAL);
      }
    }
  }

  FileDescriptor lock_;
  FileDescriptor listener_;
  std::string socket_path_;
  std::thread thread_;
};

}  // namespace

Result<InstanceClaim> claim_instance(const platform::App& app, SecondLaunchCallback callback) {
  const std::string& identifier = app.context().config.identifier;
  const auto folder = private_folder();
  if (!folder) return InstanceClaim{};  // no safe place: run on its own
  const std::string lock_path = *folder + "/" + identifier + ".lock";
  const std::string socket_path = *folder + "/" + identifier + ".sock";
  const auto address = socket_address(socket_path);
  if (!address) return InstanceClaim{};

  FileDescriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return InstanceClaim{};

  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    // Another instance holds the lock: hand over when its channel answers.
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket &&
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) ==
            0 &&
        peer_is_us(socket.get())) {
      hand_over(socket.get());
      return InstanceClaim{.channel = nullptr, .handed_over = true};
    }
    return InstanceClaim{};  // a full instance without hand-off role
  }

  // First instance. A socket left by a dead instance is stale: the lock proves it.
  ::unlink(socket_path.c_str());
  FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener ||
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
      ::listen(listener.get(), 8) != 0) {
    return InstanceClaim{};  // keeps running, without a hand-off channel
  }
  return InstanceClaim{
      .channel = std::make_unique<LinuxInstance>(std::move(lock), std::move(listener), socket_path,
                                                 app.downgrade(), std::move(callback))};
}

}  // namespace tavelmir::services
