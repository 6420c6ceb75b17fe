// What the window's own widgets show, as lines on stderr, for tests that drive a real window
// and cannot read its pixels as text. Off unless TAVELMIR_UI_TRACE is "1"; then a line is
//
//   tavelmir ui: find bar "1 of 3"
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace tavelmir::platform::gtk {

class UiTrace {
 public:
  static UiTrace from_environment() {
    const char* value = g_getenv("TAVELMIR_UI_TRACE");
    return UiTrace(value != nullptr && std::string_view(value) == "1");
  }
  explicit UiTrace(bool enabled) : enabled_(enabled) {}

  bool enabled() const { return enabled_; }

  void note(std::string_view what) const {
    if (enabled_) g_printerr("tavelmir ui: %s\n", std::string(what).c_str());
  }

 private:
  bool enabled_;
};

}  // namespace tavelmir::platform::gtk
