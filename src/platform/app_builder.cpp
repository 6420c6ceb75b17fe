#include <utility>

#include "platform/app.h"
#include "platform/app_core.h"
#include "platform/backend.h"

namespace tavelmir::platform {

AppBuilder::AppBuilder(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::facility(std::shared_ptr<Facility> facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

Result<BuildOutcome> AppBuilder::build(config::AppContext context) && {
  if (!backend_) return fail("the application builder has no back end");
  auto core = std::make_shared<AppCore>(std::move(backend_), std::move(context),
                                        std::move(facilities_), std::move(setup_hook_));
  App app(core);
  // The facilities are set up before the back end starts: a launch that hands over (the
  // first facility decides) never opens the display nor creates the event loop's native
  // parts. Tasks posted meanwhile wait in the back end's queue until its loop runs.
  for (const auto& facility : core->facilities()) {
    auto outcome = facility->setup(app);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    // The application is dropped on the way out: the facilities set up so far and the
    // back end release what they hold before the caller ends the process.
    if (*outcome == SetupOutcome::HandedOver) return HandedOver{};
  }
  if (auto ready = core->backend().init(core->context()); !ready) {
    return std::unexpected(std::move(ready.error()));
  }
  return app;
}

}  // namespace tavelmir::platform
