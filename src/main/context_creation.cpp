#include "main/context_creation.h"

#include <optional>
#include <utility>

#include "config/build_app_context.h"
#include "main/context_thread.h"
#include "platform/fatal.h"

namespace tavelmir::shell {

config::AppContext create_context_or_stop(std::size_t stack_bytes) {
  std::optional<Result<config::AppContext>> built;
  auto started = run_on_thread_with_stack(stack_bytes, "app-context",
                                          [&built] { built = config::build_app_context(); });
  if (!started) fatal("unable to create thread with 8MiB stack: " + started.error().message);
  if (!*built) fatal(built->error().message);
  return std::move(**built);
}

}  // namespace tavelmir::shell
