#include "platform/app_core.h"

#include <utility>
#include <variant>

namespace tavelmir::platform {

std::string no_window_message(std::string_view label) {
  return "no window is labelled '" + std::string(label) + "'";
}

AppCore::AppCore(std::unique_ptr<Backend> backend, config::AppContext context,
                 std::vector<std::shared_ptr<Facility>> facilities, SetupHook setup_hook)
    : backend_(std::move(backend)),
      context_(std::move(context)),
      facilities_(std::move(facilities)),
      setup_hook_(std::move(setup_hook)) {}

AppCore::~AppCore() {
  // Windows go before the back end that made them.
  windows_.clear();
  graveyard_.clear();
}

bool AppCore::has_window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  return windows_.contains(label);
}

Status AppCore::add_window(const std::string& label, std::unique_ptr<NativeWindow> native) {
  std::lock_guard lock(windows_mutex_);
  auto [it, inserted] = windows_.try_emplace(label);
  if (!inserted) return fail("a window labelled '" + label + "' already exists");
  it->second.native = std::move(native);
  return {};
}

void AppCore::subscribe(std::string_view label, WindowEventHandler handler) {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.subscribers.push_back(std::make_shared<const WindowEventHandler>(std::move(handler)));
}

std::shared_ptr<NativeWindow> AppCore::find_native(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.native;
}

void AppCore::on_window_event(const std::string& label, const WindowEvent& event) {
  check_loop_thread("a window event");
  std::vector<std::shared_ptr<const WindowEventHandler>> subscribers;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    subscribers = it->second.subscribers;
  }
  for (const auto& handler : subscribers) (*handler)(event);
  if (std::holds_alternative<WindowDestroyed>(event)) forget_window(label);
}

void AppCore::forget_window(const std::string& label) {
  bool was_last = false;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The native window is still inside its own callback: destroy it later.
    graveyard_.push_back(std::move(it->second.native));
    windows_.erase(it);
    was_last = windows_.empty();
  }
  backend_->post([weak = weak_from_this()] {
    if (auto core = weak.lock()) core->bury_destroyed_windows();
  });
  if (was_last) {
    // The last window is gone: the exit request is never vetoed.
    deliver_run_event(RunEvent::ExitRequested);
    backend_->quit(0);
  }
}

void AppCore::bury_destroyed_windows() {
  std::vector<std::shared_ptr<NativeWindow>> dead;
  {
    std::lock_guard lock(windows_mutex_);
    dead.swap(graveyard_);
  }
}

Status AppCore::command(std::string_view label, std::function<Status(NativeWindow&)> request) {
  if (backend_->is_loop_thread()) {
    auto native = find_native(label);
    if (!native) return fail(no_window_message(label));
    return request(*native);
  }
  if (!has_window(label)) return fail(no_window_message(label));
  if (pending_.ended()) return fail("the event loop has ended");
  backend_->post(
      [weak = weak_from_this(), owned_label = std::string(label), request = std::move(request)] {
        auto core = weak.lock();
        if (!core) return;
        // Nobody waits for the answer of a queued request, so its failure has no one to reach.
        if (auto native = core->find_native(owned_label)) {
          core->check_loop_thread("a queued window request");
          ignore_result(request(*native));
        }
      });
  return {};
}

void AppCore::deliver_run_event(RunEvent event) {
  App app(shared_from_this());
  for (const auto& facility : facilities_) facility->on_run_event(app, event);
}

Result<int> AppCore::run() {
  if (has_run_) return fail("the event loop has already run");
  has_run_ = true;
  std::optional<Error> setup_error;
  const int status = backend_->run([this, &setup_error] {
    if (setup_hook_) {
      App app(shared_from_this());
      if (auto done = setup_hook_(app); !done) {
        setup_error = std::move(done.error());
        backend_->quit(1);
        return;
      }
    }
    // A session that ended during start-up has been heard of already: no Ready after Exit.
    if (!exit_delivered_) deliver_run_event(RunEvent::Ready);
  });
  pending_.end("the event loop has ended");
  // A failed start-up is fatal to the process: the facilities save nothing.
  if (setup_error) return fail("error encountered during setup hook: " + setup_error->message);
  deliver_exit_once();
  return status;
}

void AppCore::end_session() {
  check_loop_thread("the session's end");
  // The loop thread is busy in here until Exit has gone out: a call waiting for it from
  // another thread (one that a facility's Exit may wait for) fails now instead.
  pending_.end("the session is ending");
  deliver_exit_once();
  backend_->quit(0);
}

void AppCore::deliver_exit_once() {
  if (std::exchange(exit_delivered_, true)) return;
  deliver_run_event(RunEvent::Exit);
}

void AppCore::exit(int status) {
  if (backend_->is_loop_thread()) return backend_->quit(status);
  backend_->post([weak = weak_from_this(), status] {
    if (auto core = weak.lock()) core->backend().quit(status);
  });
}

}  // namespace tavelmir::platform
