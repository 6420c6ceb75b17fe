#include "x_session.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "util/handles_linux.h"

extern char** environ;

namespace tavelmir::testing {
namespace {

using namespace std::chrono_literals;

pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Xvfb writes the display number it chose to the descriptor given with -displayfd.
std::string read_display_number(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 200) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return number;
    number += c;
  }
  return {};
}

bool window_manager_running(Display* display) {
  const Atom selection = XInternAtom(display, "WM_S0", False);
  return XGetSelectionOwner(display, selection) != None;
}

}  // namespace

XSession::XSession(int width, int height) {
  make_home();
  if (error_.empty()) start(width, height);
}

XSession::~XSession() {
  stop(window_manager_);
  stop(server_);
  if (!home_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
}

void XSession::make_home() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/tavelmir-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a temporary home";
    return;
  }
  home_ = pattern;
  const std::pair<const char*, const char*> folders[] = {
      {"XDG_DATA_HOME", "/data"},      {"XDG_CONFIG_HOME", "/config"}, {"XDG_CACHE_HOME", "/cache"},
      {"XDG_RUNTIME_DIR", "/runtime"}, {"XDG_STATE_HOME", "/state"},
  };
  setenv("HOME", home_.c_str(), 1);
  for (const auto& [name, suffix] : folders) {
    const std::string path = home_ + suffix;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    setenv(name, path.c_str(), 1);
  }
}

void XSession::start(int width, int height) {
  int ends[2];
  if (pipe(ends) != 0) {
    error_ = "cannot make a pipe";
    return;
  }
  util::FileDescriptor read_end(ends[0]);
  util::FileDescriptor write_end(ends[1]);
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(write_end.get()), "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                   "-noreset"});
  write_end.reset();  // Xvfb has its own copy; a server that dies then reads as end of file
  const std::string number = server_ > 0 ? read_display_number(read_end.get()) : "";
  if (number.empty()) {
    error_ = "Xvfb did not start";
    return;
  }
  const std::string name = ":" + number;
  setenv("DISPLAY", name.c_str(), 1);

  // The server runs with -noreset: the probe connection below may come and go before
  // openbox connects, and a reset would drop openbox's first connection.
  window_manager_ = spawn({"openbox", "--sm-disable"});
  Display* display = XOpenDisplay(name.c_str());
  if (display == nullptr) {
    error_ = "cannot open display " + name;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!window_manager_running(display) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  if (!window_manager_running(display)) error_ = "openbox did not start";
  XCloseDisplay(display);
}

}  // namespace tavelmir::testing
