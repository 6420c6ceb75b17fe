#include "services/hand_off_server_linux.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "services/hand_off_client_linux.h"

namespace tavelmir::services {

using Clock = std::chrono::steady_clock;

struct HandOffServer::State {
  util::FileDescriptor listener;
  util::FileDescriptor wake;  // an eventfd: readable once the server is to stop
  Delivery deliver;
  std::atomic<bool> stopping = false;
};

namespace {

struct Peer {
  util::FileDescriptor socket;
  std::string bytes;
  Clock::time_point deadline;
};

enum class ReadState : std::uint8_t { Waiting, Complete, TooLong, Failed };

// Reads what the peer has sent so far, without waiting.
ReadState read_available(Peer& peer) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(peer.socket.get(), buffer, sizeof(buffer), MSG_DONTWAIT);
    if (got == 0) return ReadState::Complete;  // the launch has ended its payload
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? ReadState::Waiting : ReadState::Failed;
    }
    if (peer.bytes.size() + static_cast<std::size_t>(got) > MAX_LINUX_HAND_OFF_SIZE) {
      return ReadState::TooLong;
    }
    peer.bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

class Serving {
 public:
  explicit Serving(HandOffServer::State& state) : state_(state) {}

  void run() {
    while (!state_.stopping) {
      wait();
      if (state_.stopping) return;
      accept_waiting();
      read_peers();
      drop_late_peers();
    }
  }

 private:
  void wait() {
    std::vector<pollfd> entries{{state_.wake.get(), POLLIN, 0}};
    const bool accepting = !retry_accept_at_;
    if (accepting) entries.push_back({state_.listener.get(), POLLIN, 0});
    for (const auto& peer : peers_) entries.push_back({peer.socket.get(), POLLIN, 0});

    std::optional<Clock::time_point> until = retry_accept_at_;
    for (const auto& peer : peers_) {
      if (!until || peer.deadline < *until) until = peer.deadline;
    }
    int timeout = -1;
    if (until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    if (::poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR) {
      // Out of memory for poll itself: pause instead of spinning.
      std::this_thread::sleep_for(ACCEPT_RETRY_DELAY);
    }
    if (retry_accept_at_ && Clock::now() >= *retry_accept_at_) retry_accept_at_.reset();
  }

  void accept_waiting() {
    if (retry_accept_at_) return;
    for (;;) {
      util::FileDescriptor socket(
          ::accept4(state_.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!socket) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // Out of descriptors or memory, or anything else: the launches stay queued in the
        // listener, and the next try comes after a pause rather than in a busy loop.
        retry_accept_at_ = Clock::now() + ACCEPT_RETRY_DELAY;
        return;
      }
      if (!peer_is_us(socket.get())) continue;  // refused before anything is read
      if (peers_.size() == MAX_PEERS) {
        HandOffReply(std::move(peers_.front().socket)).answer(HandOffAnswer::Busy);
        peers_.erase(peers_.begin());
      }
      peers_.push_back(Peer{std::move(socket), {}, Clock::now() + PEER_TIME_LIMIT});
    }
  }

  // In the order the launches were accepted, so payloads that are complete together are
  // delivered in the order the launches connected.
  void read_peers() {
    for (auto peer = peers_.begin(); peer != peers_.end();) {
      const ReadState state = read_available(*peer);
      if (state == ReadState::Waiting) {
        ++peer;
        continue;
      }
      auto reply = std::make_shared<HandOffReply>(std::move(peer->socket));
      if (state == ReadState::TooLong) {
        reply->answer(HandOffAnswer::Unreadable);
      } else if (state == ReadState::Complete) {
        if (auto hand_off = decode_linux_hand_off_payload(peer->bytes)) {
          state_.deliver(std::move(*hand_off), std::move(reply));
        } else {
          reply->answer(HandOffAnswer::Unreadable);
        }
      }
      peer = peers_.erase(peer);
    }
  }

  void drop_late_peers() {
    const auto now = Clock::now();
    std::erase_if(peers_, [now](const Peer& peer) { return peer.deadline <= now; });
  }

  HandOffServer::State& state_;
  std::vector<Peer> peers_;  // in the order they were accepted
  std::optional<Clock::time_point> retry_accept_at_;
};

}  // namespace

void HandOffReply::answer(HandOffAnswer answer) {
  if (!peer_) return;
  const auto byte = static_cast<std::uint8_t>(answer);
  // One byte into an empty socket buffer: it goes at once, or the launch has left.
  (void)::send(peer_.get(), &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  peer_.reset();
}

Result<std::unique_ptr<HandOffServer>> HandOffServer::start(util::FileDescriptor listener,
                                                            Delivery deliver) {
  auto state = std::make_shared<State>();
  state->listener = std::move(listener);
  state->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->wake) return fail("cannot make the hand-off server's wake-up descriptor");
  state->deliver = std::move(deliver);
  return std::unique_ptr<HandOffServer>(new HandOffServer(std::move(state)));
}

HandOffServer::HandOffServer(std::shared_ptr<State> state)
    : state_(std::move(state)), thread_([state = state_] { Serving(*state).run(); }) {}

HandOffServer::~HandOffServer() {
  state_->stopping = true;
  (void)::eventfd_write(state_->wake.get(), 1);
  if (thread_.get_id() == std::this_thread::get_id()) {
    // The last handle on the application went away inside a delivery, on the server's
    // own thread: it ends by itself once the delivery returns, with the state it shares.
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace tavelmir::services
