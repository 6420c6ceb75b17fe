#include <utility>

#include "platform/app.h"
#include "platform/app_core.h"

namespace tavelmir::platform {

AppBuilder::AppBuilder(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

AppBuilder& AppBuilder::facility(std::shared_ptr<Facility> facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

Result<App> AppBuilder::build(config::AppContext context) && {
  if (!backend_) return fail("the application builder has no back end");
  auto core = std::make_shared<AppCore>(std::move(backend_), std::move(context),
                                        std::move(facilities_), std::move(setup_hook_));
  if (auto ready = core->backend().init(core->context()); !ready) {
    return std::unexpected(std::move(ready.error()));
  }
  App app(core);
  for (const auto& facility : core->facilities()) {
    if (auto set_up = facility->setup(app); !set_up) {
      return std::unexpected(std::move(set_up.error()));
    }
  }
  return app;
}

}  // namespace tavelmir::platform
