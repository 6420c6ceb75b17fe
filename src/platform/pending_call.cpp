#include "platform/pending_call.h"

#include <algorithm>

namespace tavelmir::platform {

Status PendingCalls::admit(const std::shared_ptr<AbandonableCall>& call) {
  std::lock_guard lock(mutex_);
  if (loop_ == Loop::Ended) return fail("the event loop has ended");
  std::erase_if(waiting_, [](const auto& weak) { return weak.expired(); });
  waiting_.push_back(call);
  return {};
}

bool PendingCalls::ended() const {
  std::lock_guard lock(mutex_);
  return loop_ == Loop::Ended;
}

void PendingCalls::mark_running() {
  std::lock_guard lock(mutex_);
  if (loop_ == Loop::NotStarted) loop_ = Loop::Running;
}

void PendingCalls::end(const std::string& reason) {
  std::vector<std::weak_ptr<AbandonableCall>> waiting;
  {
    std::lock_guard lock(mutex_);
    loop_ = Loop::Ended;
    waiting.swap(waiting_);
  }
  for (const auto& weak : waiting) {
    if (auto call = weak.lock()) call->abandon(reason);
  }
}

}  // namespace tavelmir::platform
