// Application-event listeners by event name, safe to use from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace tavelmir::platform {

using ListenerId = std::uint64_t;
using AppEventHandler = std::function<void(const AppEvent&)>;

class ListenerTable {
 public:
  ListenerId add(std::string event, AppEventHandler handler);
  void remove(ListenerId id);
  // Calls the listeners of the event in subscription order on the calling thread. The lock is
  // not held during the calls, so a listener may listen, unlisten or emit itself.
  void emit(std::string_view event, std::string_view payload) const;

 private:
  struct Entry {
    ListenerId id;
    std::string event;
    std::shared_ptr<const AppEventHandler> handler;
  };
  mutable std::mutex mutex_;
  ListenerId next_id_ = 1;
  std::vector<Entry> entries_;
};

}  // namespace tavelmir::platform
