#include "platform/app.h"

#include "platform/app_core.h"
#include "platform/web_profile_folder.h"
#include "util/thread_checker.h"

namespace tavelmir::platform {

const config::AppContext& App::context() const { return core_->context(); }

std::string App::engine_version() const { return core_->backend().engine_version(); }

const std::vector<std::shared_ptr<Facility>>& App::facilities() const {
  return core_->facilities();
}

std::optional<Window> App::get_window(std::string_view label) const {
  if (!core_->has_window(label)) return std::nullopt;
  return Window(core_, std::string(label));
}

Result<WindowBuilder> App::window_builder(const config::WindowDeclaration& declaration) const {
  if (core_->has_window(declaration.label)) {
    return fail("a window labelled '" + declaration.label + "' already exists");
  }
  return WindowBuilder(core_, declaration);
}

Result<std::optional<std::filesystem::path>> App::web_profile_folder(
    const config::WindowDeclaration& declaration) const {
  return platform::web_profile_folder(declaration, core_->context().config.identifier);
}

void App::emit(std::string_view event, std::string_view payload_json) const {
  core_->listeners().emit(event, payload_json);
}

ListenerId App::listen(std::string event, std::function<void(const AppEvent&)> handler) const {
  return core_->listeners().add(std::move(event), std::move(handler));
}

void App::unlisten(ListenerId id) const { core_->listeners().remove(id); }

void App::post(std::function<void()> task) const { core_->backend().post(std::move(task)); }

bool App::is_loop_thread() const { return core_->backend().is_loop_thread(); }

void App::check_loop_thread(std::string_view what) const {
  util::check_thread([this] { return is_loop_thread(); }, what);
}

Result<int> App::run() { return core_->run(); }

void App::exit(int status) const { core_->exit(status); }

WeakApp App::downgrade() const { return WeakApp(core_); }

std::optional<App> WeakApp::lock() const {
  auto core = core_.lock();
  if (!core) return std::nullopt;
  return App(std::move(core));
}

}  // namespace tavelmir::platform
