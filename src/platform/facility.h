// A named unit of shell behaviour registered on the AppBuilder.
#pragma once

#include <span>
#include <string_view>

#include "platform/result.h"
#include "platform/types.h"

namespace tavelmir::platform {

class App;
class Window;

class Facility {
 public:
  virtual ~Facility() = default;
  // "single-instance", "deep-link", "window-state", "opener".
  virtual std::string_view name() const = 0;
  // Called once during the build, in registration order; an error fails the build.
  virtual Status setup(App& app) = 0;
  // Called on the event-loop thread for every window as it is created.
  virtual void on_window_created(Window& window) { (void)window; }
  // Called on the event-loop thread, in registration order.
  virtual void on_run_event(App& app, RunEvent event) {
    (void)app;
    (void)event;
  }
  // Page commands the facility defines ("get_current", ...); pages reach them only
  // through the command bridge, which asks the permission set first.
  virtual std::span<const std::string_view> commands() const { return {}; }
};

}  // namespace tavelmir::platform
