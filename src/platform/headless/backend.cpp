#include "platform/headless/backend.h"

#include <utility>

#include "platform/headless/native_window.h"

namespace tavelmir::platform::headless {

HeadlessBackend::HeadlessBackend() : world_(std::make_shared<HeadlessWorld>()) {}

Status HeadlessBackend::init(const config::AppContext& context) {
  (void)context;
  world_->claim_loop_thread();
  return world_->record("init");
}

int HeadlessBackend::run(std::function<void()> on_ready) { return world_->run(on_ready); }

void HeadlessBackend::quit(int status) { world_->quit(status); }

void HeadlessBackend::post(std::function<void()> task) { world_->post(std::move(task)); }

bool HeadlessBackend::is_loop_thread() const { return world_->is_loop_thread(); }

Result<std::unique_ptr<NativeWindow>> HeadlessBackend::create_window(
    const config::WindowDeclaration& declaration, const config::AppContext& context,
    NativeWindowCallbacks callbacks) {
  if (auto recorded = world_->record("create " + declaration.label); !recorded) {
    return std::unexpected(recorded.error());
  }
  world_->add_window(declaration, std::move(callbacks));
  return std::make_unique<HeadlessWindow>(world_, declaration, context);
}

Result<std::vector<Monitor>> HeadlessBackend::monitors() const {
  if (auto recorded = world_->record("monitors"); !recorded) {
    return std::unexpected(recorded.error());
  }
  return world_->monitors();
}

}  // namespace tavelmir::platform::headless
