// A later launch's side of the Linux hand-off channel: one attempt to give the payload to
// the instance listening on the socket, every step bounded by one deadline.
#pragma once

#include <sys/un.h>

#include <chrono>
#include <cstdint>
#include <string_view>

namespace tavelmir::services {

// How long a launch that finds the lock held keeps trying to reach a listener (the first
// instance may have taken the lock a moment ago and not bound its socket yet), and how long
// it waits between two tries.
inline constexpr int LISTENER_WAIT_MS = 2000;
inline constexpr int RETRY_INTERVAL_MS = 20;

enum class HandOffAttempt : std::uint8_t {
  Taken,         // the running instance ran the hand-off chain
  Refused,       // it could not use the payload (another version, too long) or was too busy
  ShuttingDown,  // it is ending, or went away before it answered
  NotListening,  // nobody accepts on the socket: none bound, a stale one, not ours
  Busy,          // its queue of waiting connections is full
  NoAnswer,      // the deadline passed while connecting, sending or waiting for the answer
};

HandOffAttempt try_hand_off(const sockaddr_un& address, std::string_view payload,
                            std::chrono::steady_clock::time_point deadline);

// The socket's peer runs as this user.
bool peer_is_us(int socket);

}  // namespace tavelmir::services
