// A named unit of shell behaviour registered on the AppBuilder.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/types.h"
#include "util/result.h"

namespace tavelmir::platform {

class App;
class Window;

// What a facility's set-up decided about this launch.
enum class SetupOutcome : std::uint8_t {
  Continue,    // the build goes on with the next facility
  HandedOver,  // this launch gave its command line to the running instance and ends now
};

class Facility {
 public:
  virtual ~Facility() = default;
  // "single-instance", "deep-link", "window-state", "opener".
  virtual std::string_view name() const = 0;
  // Called once during the build, in registration order; an error fails the build, and a
  // hand-over ends it without setting up the facilities after this one.
  virtual Result<SetupOutcome> setup(App& app) = 0;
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
