#include "main/shell.h"

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "main/context_creation.h"
#include "main/facilities.h"
#include "main/shell_journal.h"
#include "navigation/main_window.h"
#include "platform/app.h"
#include "platform/fatal.h"
#include "platform/startup_trace.h"

namespace tavelmir::shell {

int run_shell(std::unique_ptr<platform::Backend> backend) {
  const auto trace = platform::StartupTrace::from_environment();
  trace.mark("main entered");
  platform::AppBuilder builder(std::move(backend));
  register_facilities(builder);

  config::AppContext context = create_context_or_stop();
  trace.mark("context built");

  const auto journal = std::make_shared<ShellJournal>(context);
  builder.setup([journal](platform::App& app) {
    const Status made = navigation::setup_main_window(app);
    journal->follow(app);
    return made;
  });
  auto built = std::move(builder).build(std::move(context));
  if (!built) {
    const std::string why = "failed to start the Tavelmir desktop app: " + built.error().message;
    journal->failed(why);
    fatal(why);
  }
  // A later launch has handed its command line to the running instance: it ends with
  // status 0, before any window exists. Everything it built is already released.
  auto* app = std::get_if<platform::App>(&*built);
  if (app == nullptr) return HANDED_OVER_STATUS;

  // From the loop, once the start-up hook has made the window: asking the engine for its
  // version never holds the window up.
  app->post([journal, weak = app->downgrade()] {
    if (const auto running = weak.lock()) journal->started(*running);
  });
  auto status = app->run();
  if (!status) {
    const std::string why = "Failed to setup app: " + status.error().message;
    journal->failed(why);
    fatal(why);
  }
  journal->ended(*status);
  return *status;
}

}  // namespace tavelmir::shell
