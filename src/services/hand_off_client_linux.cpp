#include "services/hand_off_client_linux.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "services/hand_off_payload_linux.h"
#include "util/handles_linux.h"

namespace tavelmir::services {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until the descriptor is ready for `events` or the deadline passes.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Nothing when connected, else how the attempt ends.
std::optional<HandOffAttempt> connect_to(int socket, const sockaddr_un& address,
                                         Clock::time_point deadline) {
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
    return std::nullopt;
  }
  switch (errno) {
    case EAGAIN:  // the listener's queue is full: it is there, and busy or stopped
    case EINTR:
      return HandOffAttempt::Busy;
    case EINPROGRESS: {
      if (!wait_for(socket, POLLOUT, deadline)) return HandOffAttempt::NoAnswer;
      int error = 0;
      socklen_t size = sizeof(error);
      if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return HandOffAttempt::NotListening;
      }
      if (error == 0) return std::nullopt;
      return error == EAGAIN ? HandOffAttempt::Busy : HandOffAttempt::NotListening;
    }
    default:  // no socket file, nobody bound to it, no permission
      return HandOffAttempt::NotListening;
  }
}

// Nothing when all is sent, else how the attempt ends.
std::optional<HandOffAttempt> send_all(int socket, std::string_view payload,
                                       Clock::time_point deadline) {
  while (!payload.empty()) {
    const ssize_t sent = ::send(socket, payload.data(), payload.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      payload.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(socket, POLLOUT, deadline)) return HandOffAttempt::NoAnswer;
      continue;
    }
    return HandOffAttempt::ShuttingDown;  // the instance closed its end
  }
  return std::nullopt;
}

HandOffAttempt read_answer(int socket, Clock::time_point deadline) {
  for (;;) {
    std::uint8_t answer = 0;
    const ssize_t got = ::recv(socket, &answer, 1, 0);
    if (got == 1) {
      switch (static_cast<HandOffAnswer>(answer)) {
        case HandOffAnswer::Taken:
          return HandOffAttempt::Taken;
        case HandOffAnswer::ShuttingDown:
          return HandOffAttempt::ShuttingDown;
        default:
          return HandOffAttempt::Refused;
      }
    }
    if (got == 0) return HandOffAttempt::ShuttingDown;  // closed without answering
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return HandOffAttempt::ShuttingDown;
    if (!wait_for(socket, POLLIN, deadline)) return HandOffAttempt::NoAnswer;
  }
}

}  // namespace

bool peer_is_us(int socket) {
  struct ucred credentials {};
  socklen_t size = sizeof(credentials);
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::getuid();
}

HandOffAttempt try_hand_off(const sockaddr_un& address, std::string_view payload,
                            Clock::time_point deadline) {
  // Non-blocking from the start: connect() waits for no one, however full the listener's
  // queue is or however long its owner has been stopped.
  util::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return HandOffAttempt::NotListening;
  if (const auto failed = connect_to(socket.get(), address, deadline)) return *failed;
  if (!peer_is_us(socket.get())) return HandOffAttempt::NotListening;
  if (const auto failed = send_all(socket.get(), payload, deadline)) return *failed;
  ::shutdown(socket.get(), SHUT_WR);  // the end of the payload
  return read_answer(socket.get(), deadline);
}

}  // namespace tavelmir::services
