// Plain value types of the window shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "url/url.h"

namespace tavelmir::platform {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

// A monitor's full bounds (not its work area) in physical pixels, virtual-screen coordinates.
struct Monitor {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// Application run events, delivered to the facilities in registration order.
enum class RunEvent : std::uint8_t {
  Ready,          // the event loop runs; the start-up hook has been called
  ExitRequested,  // the last window is gone; never vetoed by this shell
  Exit,           // the loop has ended; the process ends next
};

// Window events delivered to a window's subscribers.
struct WindowMoved {
  PhysicalPosition position;  // outer top-left
};
struct WindowResized {
  PhysicalSize size;  // inner size
};
struct WindowCloseRequested {};
struct WindowDestroyed {};
using WindowEvent = std::variant<WindowMoved, WindowResized, WindowCloseRequested, WindowDestroyed>;

// An application event: a name such as "deep-link://new-url" and a JSON text payload.
struct AppEvent {
  std::string name;
  std::string payload;
};

// Features a page asked for with a new window (size, position...); the shell never reads them.
struct NewWindowFeatures {
  std::string raw;
};

enum class NewWindowResponse : std::uint8_t { Deny };

// Asked before each main-frame navigation; true lets it proceed.
using NavigationHook = std::function<bool(const url::Url&)>;
// Asked for each new-window request of the page.
using NewWindowHook = std::function<NewWindowResponse(const url::Url&, const NewWindowFeatures&)>;

}  // namespace tavelmir::platform
