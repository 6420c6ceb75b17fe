// The running instance's side of the Linux hand-off channel: a thread that serves the
// listening socket. It reads every connected launch at the same time, each bounded in size
// and time, so a silent or slow peer holds up neither the others nor the end of the
// instance, and it goes on after every failure of accept().
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "services/hand_off_payload.h"
#include "services/hand_off_payload_linux.h"
#include "util/handles_linux.h"
#include "util/result.h"

namespace tavelmir::services {

// How long one launch may take to send its payload, how many are read at once (a new one
// beyond that pushes out the one waiting longest), and how long the server waits after
// accept() failed (out of descriptors, for instance) before it tries again.
inline constexpr auto PEER_TIME_LIMIT = std::chrono::milliseconds(5000);
inline constexpr std::size_t MAX_PEERS = 64;
inline constexpr auto ACCEPT_RETRY_DELAY = std::chrono::milliseconds(100);

// The answer owed to one launch. Dropped unanswered, it tells the launch that this
// instance is shutting down, so the launch can take over.
class HandOffReply {
 public:
  explicit HandOffReply(util::FileDescriptor peer) : peer_(std::move(peer)) {}
  ~HandOffReply() { answer(HandOffAnswer::ShuttingDown); }
  HandOffReply(const HandOffReply&) = delete;
  HandOffReply& operator=(const HandOffReply&) = delete;

  // The first answer counts; later ones do nothing. Never blocks.
  void answer(HandOffAnswer answer);

 private:
  util::FileDescriptor peer_;
};

class HandOffServer {
 public:
  // Called on the server's thread with each complete, readable payload.
  using Delivery = std::function<void(HandOff hand_off, std::shared_ptr<HandOffReply> reply)>;

  // Serves `listener` (bound, listening, non-blocking) until destroyed.
  static Result<std::unique_ptr<HandOffServer>> start(util::FileDescriptor listener,
                                                      Delivery deliver);
  // Stops the thread at once; launches still sending are cut off.
  ~HandOffServer();
  HandOffServer(const HandOffServer&) = delete;
  HandOffServer& operator=(const HandOffServer&) = delete;

  struct State;

 private:
  explicit HandOffServer(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;  // shared with the thread, which may outlive this object
  std::thread thread_;
};

}  // namespace tavelmir::services
