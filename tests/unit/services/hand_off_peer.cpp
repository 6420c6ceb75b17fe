// One launch of a headless shell with the real single-instance and deep-link facilities,
// for tests that need separate processes (a stopped first instance, launches started
// together). Arguments are the launch's own, program path first, as for the shell.
//
// It writes one line per event to standard output:
//   "handed-over"              the launch gave its command line to the running instance
//   "first LINK" / "full LINK" it runs as the first instance / without hand-off role; LINK
//                              is its current link, "-" when it has none
//   "hand-off ARGUMENTS"       a later launch's arguments after the program path
//   "exit"                     the loop has ended
// An instance runs until its standard input is closed, then closes its window as a user
// would, which ends it.
#include <unistd.h>

#include <string>
#include <thread>

#include "config/build_app_context.h"
#include "platform/app.h"
#include "services/deep_link_facility.h"
#include "services/single_instance_facility.h"
#include "support/headless_app.h"

namespace {

using namespace tavelmir;

void say(std::string line) {
  line += '\n';
  (void)::write(STDOUT_FILENO, line.data(), line.size());  // one write: lines never mix
}

void on_hand_off(const platform::App& /*app*/, std::span<const std::string> arguments,
                 std::string_view /*working_directory*/, std::string_view /*token*/) {
  std::string line = "hand-off";
  for (std::size_t i = 1; i < arguments.size(); ++i) line += " " + arguments[i];
  say(line);
}

}  // namespace

int main() {
  testing::HeadlessSetup setup;
  auto world = setup.world;
  auto single_instance = std::make_shared<services::SingleInstanceFacility>(on_hand_off);
  auto deep_links = std::make_shared<services::DeepLinkFacility>();
  platform::AppBuilder builder(std::move(setup.backend));
  builder.facility(single_instance);
  builder.facility(deep_links);
  builder.setup([](platform::App& app) -> Status {
    auto window = testing::build_window(app, "main");
    if (!window) return std::unexpected(window.error());
    return {};
  });
  auto built = std::move(builder).build(config::build_app_context().value());
  if (!built) return 1;
  auto* app = std::get_if<platform::App>(&*built);
  if (app == nullptr) {
    say("handed-over");
    return 0;
  }
  const auto links = deep_links->current_links();
  say(std::string(single_instance->holds_instance() ? "first " : "full ") +
      (links ? std::string(links->front().href()) : "-"));

  std::thread until_closed([world] {
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    world->post([world] { world->user_close("main"); });
  });
  const auto status = app->run();
  until_closed.join();
  say("exit");
  return status ? 0 : 1;
}
