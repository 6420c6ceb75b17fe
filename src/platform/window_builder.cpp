#include <utility>

#include "platform/app.h"
#include "platform/app_core.h"

namespace tavelmir::platform {
namespace {

// The platform's own hooks, kept when the shell gives none: every navigation proceeds and
// no new window opens.
bool allow_every_navigation(const url::Url&) { return true; }
NewWindowResponse refuse_every_new_window(const url::Url&, const NewWindowFeatures&) {
  return NewWindowResponse::Deny;
}

}  // namespace

WindowBuilder::WindowBuilder(std::shared_ptr<AppCore> core, config::WindowDeclaration declaration)
    : core_(std::move(core)), declaration_(std::move(declaration)) {}

WindowBuilder& WindowBuilder::on_navigation(NavigationHook hook) {
  navigation_ = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_new_window(NewWindowHook hook) {
  new_window_ = std::move(hook);
  return *this;
}

WindowBuilder& WindowBuilder::on_permission(WindowPermissionHook hook,
                                            NotificationPermissions known) {
  permission_ = std::move(hook);
  notification_permissions_ = std::move(known);
  return *this;
}

Result<Window> WindowBuilder::build() {
  Backend& backend = core_->backend();
  if (!backend.is_loop_thread()) return fail("windows are built on the event-loop thread");
  const std::string& label = declaration_.label;
  if (core_->has_window(label)) return fail("a window labelled '" + label + "' already exists");

  NativeWindowCallbacks callbacks;
  callbacks.navigation = navigation_ ? navigation_ : NavigationHook(allow_every_navigation);
  callbacks.new_window = new_window_ ? new_window_ : NewWindowHook(refuse_every_new_window);
  callbacks.command = [weak = std::weak_ptr<AppCore>(core_)](const url::Url& page,
                                                             std::string_view request) {
    if (auto core = weak.lock()) return answer_command(core->context(), page, request);
    return CommandReply{false, "the shell has ended"};
  };
  callbacks.event = [weak = std::weak_ptr<AppCore>(core_), label](const WindowEvent& event) {
    if (auto core = weak.lock()) core->on_window_event(label, event);
  };
  callbacks.session_ending = [weak = std::weak_ptr<AppCore>(core_)] {
    if (auto core = weak.lock()) core->end_session();
  };
  callbacks.permission = [weak = std::weak_ptr<AppCore>(core_), label, hook = permission_](
                             const PermissionRequest& request, PermissionReply reply) {
    auto core = weak.lock();
    if (!core || !hook) return reply.answer(false);
    hook(Window(core, label), request, std::move(reply));
  };
  callbacks.notification_permissions = notification_permissions_;
  auto native = backend.create_window(declaration_, core_->context(), std::move(callbacks));
  if (!native) return std::unexpected(std::move(native.error()));
  if (auto added = core_->add_window(label, std::move(*native)); !added) {
    return std::unexpected(std::move(added.error()));
  }
  Window window(core_, label);
  for (const auto& facility : core_->facilities()) facility->on_window_created(window);
  return window;
}

}  // namespace tavelmir::platform
