// A request handed to the event-loop thread whose caller waits for the answer.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace tavelmir::platform {

// The part of a pending call that the loop's end can abandon without knowing its type.
class AbandonableCall {
 public:
  virtual ~AbandonableCall() = default;
  virtual void abandon(const std::string& reason) = 0;
};

template <class T>
class PendingCall final : public AbandonableCall {
 public:
  // The first answer wins; later ones (a task that runs after abandon) are dropped.
  void complete(Result<T> answer) {
    {
      std::lock_guard lock(mutex_);
      if (answer_) return;
      answer_.emplace(std::move(answer));
    }
    answered_.notify_all();
  }
  void abandon(const std::string& reason) override { complete(fail(reason)); }
  Result<T> wait() {
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [this] { return answer_.has_value(); });
    return std::move(*answer_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<Result<T>> answer_;
};

// Tracks the calls that wait for the event loop, so that none waits forever once the loop
// has ended. Safe from any thread.
class PendingCalls {
 public:
  // Registers a call; fails when the loop has already ended.
  Status admit(const std::shared_ptr<AbandonableCall>& call);
  bool ended() const;
  // Marks the loop ended and abandons every call still waiting.
  void end(const std::string& reason);

 private:
  mutable std::mutex mutex_;
  bool ended_ = false;
  std::vector<std::weak_ptr<AbandonableCall>> waiting_;
};

}  // namespace tavelmir::platform
