#include "platform/gtk/main_frame_verdicts.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/gtk/web_extension/protocol.h"
#include "url/url.h"

namespace tavelmir::platform::gtk {
namespace {

namespace protocol = extension_protocol;

std::uint32_t get_u32(const char* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  }
  return value;
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

}  // namespace

class MainFrameVerdicts::WatchedDescriptor {
 public:
  // `on_ready` runs on the loop thread whenever the descriptor is readable or closed;
  // returning false stops watching it.
  WatchedDescriptor(util::FileDescriptor fd, std::function<bool()> on_ready)
      : fd_(std::move(fd)), on_ready_(std::move(on_ready)) {
    source_ = util::GSourceRef::adopt(
        g_unix_fd_source_new(fd_.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR)));
    GUnixFDSourceFunc dispatch = [](gint, GIOCondition, gpointer self) -> gboolean {
      return static_cast<WatchedDescriptor*>(self)->on_ready_() ? G_SOURCE_CONTINUE
                                                                : G_SOURCE_REMOVE;
    };
    g_source_set_callback(source_.get(), G_SOURCE_FUNC(dispatch), this, nullptr);
    g_source_attach(source_.get(), nullptr);
  }
  ~WatchedDescriptor() { g_source_destroy(source_.get()); }
  WatchedDescriptor(const WatchedDescriptor&) = delete;
  WatchedDescriptor& operator=(const WatchedDescriptor&) = delete;

  int fd() const { return fd_.get(); }

 private:
  util::FileDescriptor fd_;
  std::function<bool()> on_ready_;
  util::GSourceRef source_;
};

// One web process extension: reads its questions, asks the hook, writes the answers.
class MainFrameVerdicts::Connection {
 public:
  Connection(util::FileDescriptor fd, const NavigationHook* hook)
      : hook_(hook),
        watch_(std::make_unique<WatchedDescriptor>(std::move(fd), [this] { return on_ready(); })) {}

  bool open() const { return open_; }

 private:
  bool on_ready() {
    std::array<char, 64 * 1024> chunk{};
    const ssize_t got = recv(watch_->fd(), chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) return close();
    buffer_.append(chunk.data(), static_cast<std::size_t>(got));
    while (buffer_.size() >= 8) {
      const std::uint32_t id = get_u32(buffer_.data());
      const std::uint32_t size = get_u32(buffer_.data() + 4);
      if (size > protocol::MAX_QUESTION_BYTES) return close();
      if (buffer_.size() < 8 + std::size_t{size}) break;
      const bool allowed = ask_hook(std::string_view(buffer_).substr(8, size));
      buffer_.erase(0, 8 + std::size_t{size});
      if (!answer(id, allowed)) return close();
    }
    return true;
  }

  bool ask_hook(std::string_view uri) const {
    const auto parsed = url::parse(uri);
    return parsed.has_value() && (*hook_)(parsed.value());
  }

  bool answer(std::uint32_t id, bool allowed) const {
    std::array<unsigned char, 5> reply{};
    for (int i = 0; i < 4; ++i) reply[i] = static_cast<unsigned char>(id >> (8 * i));
    reply[4] = allowed ? protocol::ANSWER_ALLOW : protocol::ANSWER_REFUSE;
    ssize_t sent = 0;
    do {
      sent = send(watch_->fd(), reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(reply.size());
  }

  bool close() {
    open_ = false;
    return false;
  }

  const NavigationHook* hook_;
  std::string buffer_;
  bool open_ = true;
  std::unique_ptr<WatchedDescriptor> watch_;
};

MainFrameVerdicts::MainFrameVerdicts(const NavigationHook* hook) : hook_(hook) {}

Result<std::unique_ptr<MainFrameVerdicts>> MainFrameVerdicts::listen(const NavigationHook* hook) {
  std::unique_ptr<MainFrameVerdicts> self(new MainFrameVerdicts(hook));
  util::GErrorOwner error;
  const util::GText folder(g_dir_make_tmp("tavelmir-XXXXXX", error.out()));
  if (!folder) return fail("cannot make a folder for the verdict socket: " + error.message());
  self->folder_ = folder.get();
  self->socket_path_ = self->folder_ + "/verdicts";

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (self->socket_path_.size() >= sizeof(address.sun_path)) {
    return fail("the verdict socket's path is too long: " + self->socket_path_);
  }
  std::memcpy(address.sun_path, self->socket_path_.c_str(), self->socket_path_.size() + 1);
  util::FileDescriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener ||
      bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener.get(), 8) != 0) {
    const int code = errno;
    return fail("cannot listen on " + self->socket_path_ + ": " + std::strerror(code));
  }
  MainFrameVerdicts* raw = self.get();
  self->listener_ = std::make_unique<WatchedDescriptor>(std::move(listener), [raw] {
    raw->accept_connections();
    return true;
  });
  return self;
}

MainFrameVerdicts::~MainFrameVerdicts() {
  connections_.clear();
  listener_.reset();
  if (!socket_path_.empty()) g_unlink(socket_path_.c_str());
  if (!folder_.empty()) g_rmdir(folder_.c_str());
}

bool MainFrameVerdicts::has_extension() const {
  return std::any_of(connections_.begin(), connections_.end(),
                     [](const auto& connection) { return connection->open(); });
}

void MainFrameVerdicts::accept_connections() {
  std::erase_if(connections_, [](const auto& connection) { return !connection->open(); });
  for (;;) {
    util::FileDescriptor peer(accept4(listener_->fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: nothing more waiting
    }
    if (!peer_is_this_user(peer.get())) continue;
    connections_.push_back(std::make_unique<Connection>(std::move(peer), hook_));
  }
}

}  // namespace tavelmir::platform::gtk
