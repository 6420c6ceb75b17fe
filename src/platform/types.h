// Plain value types of the window shell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/page/page_incident.h"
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
// What the window's page went through that the shell's log keeps (page/page_incident.h).
using WindowEvent =
    std::variant<WindowMoved, WindowResized, WindowCloseRequested, WindowDestroyed, PageIncident>;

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

// The kinds of permission request the engines raise. `DeviceInfo` is a page's wish to see
// the names of the cameras and microphones; `Other` is every kind the shell does not know.
enum class PermissionKind : std::uint8_t {
  Notifications,
  Camera,
  Microphone,
  ScreenCapture,
  ClipboardRead,
  Geolocation,
  DeviceInfo,
  Other,
};

// A page's request for one or more kinds at once (a camera with its microphone).
struct PermissionRequest {
  // The requesting document's origin, "null" when opaque; none when the engine does not say
  // which document asks (WebKitGTK's clipboard reads may come from a frame of any site).
  std::optional<std::string> origin;
  std::vector<PermissionKind> kinds;  // never empty
};

// The engine's side of one permission request. It is answered once, on the event-loop
// thread, at once or after the user has been asked; copies share the request, and a request
// whose last copy goes unanswered is denied, so no engine waits for good.
class PermissionReply {
 public:
  explicit PermissionReply(std::function<void(bool granted)> answer)
      : state_(std::make_shared<State>(std::move(answer))) {}
  // Only the first answer counts.
  void answer(bool granted) const {
    if (auto answer = std::exchange(state_->answer, nullptr)) answer(granted);
  }

 private:
  struct State {
    explicit State(std::function<void(bool)> answer) : answer(std::move(answer)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
      if (answer) answer(false);
    }
    std::function<void(bool)> answer;
  };
  std::shared_ptr<State> state_;
};

// Asked for each permission request of a page in the window.
using PermissionHook = std::function<void(const PermissionRequest&, PermissionReply)>;

// Origins whose pages know their notification answer from the start, without asking.
struct NotificationPermissions {
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
  friend bool operator==(const NotificationPermissions&, const NotificationPermissions&) = default;
};

// A yes-or-no question to the user, in a dialog parented to the window.
struct Question {
  std::string title;      // the dialog's title
  std::string text;       // the question itself, in large type
  std::string detail;     // a line under it
  std::string yes_label;  // the button that says yes, e.g. "Allow"
  std::string no_label;   // the button that says no, e.g. "Don't allow"
};
// Dismissed: the dialog was closed without a button (Escape, the window closing).
enum class QuestionAnswer : std::uint8_t { Yes, No, Dismissed };

}  // namespace tavelmir::platform
