#include "platform/listener_table.h"

#include <utility>

namespace tavelmir::platform {

ListenerId ListenerTable::add(std::string event, AppEventHandler handler) {
  std::lock_guard lock(mutex_);
  const ListenerId id = next_id_++;
  entries_.push_back(
      {id, std::move(event), std::make_shared<const AppEventHandler>(std::move(handler))});
  return id;
}

void ListenerTable::remove(ListenerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

void ListenerTable::emit(std::string_view event, std::string_view payload) const {
  std::vector<std::shared_ptr<const AppEventHandler>> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry.event == event) handlers.push_back(entry.handler);
    }
  }
  if (handlers.empty()) return;
  const AppEvent app_event{std::string(event), std::string(payload)};
  for (const auto& handler : handlers) (*handler)(app_event);
}

}  // namespace tavelmir::platform
