// What the window shows outside the page, as lines on stderr, for tests that cannot read the
// taskbar. Off unless TAVELMIR_UI_TRACE is "1"; then a line is
//
//   tavelmir ui: overlay "3" (3 unread)
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tavelmir::platform::win32 {

class UiTrace {
 public:
  static UiTrace from_environment() {
    const char* value = std::getenv("TAVELMIR_UI_TRACE");
    return UiTrace(value != nullptr && std::string_view(value) == "1");
  }
  explicit UiTrace(bool enabled) : enabled_(enabled) {}

  void note(std::string_view what) const {
    if (!enabled_) return;
    const std::string line = "tavelmir ui: " + std::string(what) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }

 private:
  bool enabled_;
};

}  // namespace tavelmir::platform::win32
