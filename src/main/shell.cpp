#include "main/shell.h"

#include <string>
#include <utility>

#include "main/context_creation.h"
#include "main/facilities.h"
#include "navigation/main_window.h"
#include "platform/app.h"
#include "platform/fatal.h"

namespace tavelmir::shell {

int run_shell(std::unique_ptr<platform::Backend> backend) {
  platform::AppBuilder builder(std::move(backend));
  register_facilities(builder);
  builder.setup(navigation::setup_main_window);

  config::AppContext context = create_context_or_stop();

  auto app = std::move(builder).build(std::move(context));
  if (!app) fatal("failed to start the Tavelmir desktop app: " + app.error().message);

  auto status = app->run();
  if (!status) fatal("Failed to setup app: " + status.error().message);
  return *status;
}

}  // namespace tavelmir::shell
