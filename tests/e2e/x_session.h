// A private X display for tests that need one: Xvfb on the first free display number, with
// openbox as its window manager, and fresh HOME and XDG folders for the process.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavelmir::testing {

class XSession {
 public:
  XSession(int width, int height);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Empty when the display and the window manager are up; DISPLAY then names the display.
  const std::string& error() const { return error_; }
  const std::string& home() const { return home_; }

 private:
  void start(int width, int height);
  void make_home();

  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  std::string home_;
  std::string error_;
};

}  // namespace tavelmir::testing
