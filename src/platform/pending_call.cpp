#include "platform/pending_call.h"

#include <algorithm>

namespace tavelmir::platform {

Status PendingCalls::admit(const std::shared_ptr<AbandonableCall>& call) {
  std::lock_guard lock(mutex_);
  if (ended_) return fail("the event loop has ended");
  std::erase_if(waiting_, [](const auto& weak) { return weak.expired(); });
  waiting_.push_back(call);
  return {};
}

bool PendingCalls::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

void PendingCalls::end(const std::string& reason) {
  std::vector<std::weak_ptr<AbandonableCall>> waiting;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    waiting.swap(waiting_);
  }
  for (const auto& weak : waiting) {
    if (auto call = weak.lock()) call->abandon(reason);
  }
}

}  // namespace tavelmir::platform
