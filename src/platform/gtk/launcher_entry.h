// The app's entry on the dock, as the launcher entry API (com.canonical.Unity.LauncherEntry)
// describes it for Dash to Dock, Plank, KDE's task manager and others: a count and an urgency
// flag, sent as Update signals on the session bus for application://ID.desktop. Docks forget
// what a sender said once it leaves the bus, so the connection is kept while this lives.
// Without a session bus nothing is sent, and nothing fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavelmir::platform::gtk {

class LauncherEntry {
 public:
  // `desktop_id`: the desktop entry's name without ".desktop".
  explicit LauncherEntry(const std::string& desktop_id);
  ~LauncherEntry();
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  // Sends the state, once the bus is there (the first call connects, from the loop).
  void update(std::uint32_t count, bool urgent);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tavelmir::platform::gtk
