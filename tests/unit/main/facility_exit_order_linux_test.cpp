// The order in which the shell's facilities act at exit, seen in the file system: the
// single-instance facility lets go of its socket and lock before the window-state facility
// replaces its file. One inotify queue holds the events of both folders in the order they
// happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "config/build_app_context.h"
#include "main/facilities.h"
#include "services/window_state_file.h"
#include "support/headless_app.h"
#include "util/handles_linux.h"

namespace tavelmir::testing {
namespace {

using ::testing::ElementsAre;

// Every event queued so far, as "NAME deleted", "NAME closed" or "NAME moved in".
std::vector<std::string> drain(int inotify) {
  std::vector<std::string> events;
  alignas(inotify_event) std::array<char, 16384> buffer;
  for (;;) {
    const ssize_t length = ::read(inotify, buffer.data(), buffer.size());
    if (length <= 0) return events;
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
      const std::string name = event->len > 0 ? event->name : "";
      if ((event->mask & IN_DELETE) != 0) events.push_back(name + " deleted");
      if ((event->mask & IN_CLOSE_WRITE) != 0) events.push_back(name + " closed");
      if ((event->mask & IN_MOVED_TO) != 0) events.push_back(name + " moved in");
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

TEST(FacilitiesAtExit, TheInstanceLetsGoOfItsLockBeforeTheStateFileIsReplaced) {
  const auto context = config::build_app_context().value();
  const std::filesystem::path runtime = ::getenv("XDG_RUNTIME_DIR");
  const auto state_folder = services::roaming_app_folder(context.config.identifier).value();
  std::filesystem::create_directories(state_folder);

  util::FileDescriptor inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(inotify);
  ASSERT_GE(::inotify_add_watch(inotify.get(), runtime.c_str(), IN_DELETE | IN_CLOSE_WRITE), 0);
  ASSERT_GE(::inotify_add_watch(inotify.get(), state_folder.c_str(), IN_MOVED_TO), 0);

  HeadlessSetup setup;
  auto world = setup.world;
  platform::AppBuilder builder(std::move(setup.backend));
  shell::register_facilities(builder);
  builder.setup([](platform::App& app) -> Status {
    auto window = build_window(app, "main");
    if (!window) return std::unexpected(window.error());
    return {};
  });
  auto app = app_of(std::move(builder).build(context));
  ASSERT_TRUE(app) << app.error().message;
  drain(inotify.get());  // what the build did

  world->post([world] { world->user_close("main"); });
  auto status = app->run();
  ASSERT_TRUE(status) << status.error().message;

  EXPECT_THAT(drain(inotify.get()),
              ElementsAre("app.tavelmir.desktop.sock deleted", "app.tavelmir.desktop.lock closed",
                          ".window-state.json moved in"));
}

}  // namespace
}  // namespace tavelmir::testing
