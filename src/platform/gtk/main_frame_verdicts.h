// The back end's side of the verdict socket: answers the web process extension's questions
// about main-frame navigations with the window's navigation hook, on the event-loop thread.
#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/types.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

class MainFrameVerdicts {
 public:
  // Listens on a socket in a new private folder. The hook must outlive this object.
  static Result<std::unique_ptr<MainFrameVerdicts>> listen(const NavigationHook* hook);
  // Stops answering and removes the socket and its folder.
  ~MainFrameVerdicts();
  MainFrameVerdicts(const MainFrameVerdicts&) = delete;
  MainFrameVerdicts& operator=(const MainFrameVerdicts&) = delete;

  const std::string& socket_path() const { return socket_path_; }
  // True while at least one web process extension is connected: its process then asks
  // about every main-frame navigation itself.
  bool has_extension() const;

 private:
  class Connection;
  // A source on the default main context, destroyed with its owner.
  class WatchedDescriptor;

  explicit MainFrameVerdicts(const NavigationHook* hook);
  void accept_connections();

  const NavigationHook* hook_;
  std::string folder_;
  std::string socket_path_;
  std::unique_ptr<WatchedDescriptor> listener_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace tavelmir::platform::gtk
