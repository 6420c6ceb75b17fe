// The window classes of the shell's windows: one per background colour, whose brush paints
// the window until its web view draws.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "config/window_declaration.h"
#include "util/handles_win.h"
#include "util/result.h"

namespace tavelmir::platform::win32 {

class WindowClasses {
 public:
  WindowClasses(HINSTANCE instance, WNDPROC procedure)
      : instance_(instance), procedure_(procedure) {}
  // Unregisters the classes it registered, then deletes their brushes; their windows must
  // be gone by then.
  ~WindowClasses();
  WindowClasses(const WindowClasses&) = delete;
  WindowClasses& operator=(const WindowClasses&) = delete;

  // The name of the class for a background colour (none: the system's window colour),
  // registered on first use. Event-loop thread only.
  Result<std::wstring> class_for(const std::optional<config::Rgba>& background);

 private:
  struct Registered {
    util::UniqueGdiObject<HBRUSH> brush;
    bool owned = false;  // registered by us (not by another instance in this process)
  };

  HINSTANCE instance_;
  WNDPROC procedure_;
  std::map<std::wstring, Registered> classes_;
};

}  // namespace tavelmir::platform::win32
