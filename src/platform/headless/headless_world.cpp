#include "platform/headless/headless_world.h"

#include <utility>

namespace tavelmir::platform::headless {

std::vector<std::string> HeadlessWorld::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void HeadlessWorld::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::optional<WindowState> HeadlessWorld::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.state;
}

std::optional<int> HeadlessWorld::quit_status() const {
  std::lock_guard lock(mutex_);
  return quit_status_;
}

std::size_t HeadlessWorld::posted_count() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void HeadlessWorld::fail(std::string key, std::string message) {
  std::lock_guard lock(mutex_);
  failures_.insert_or_assign(std::move(key), std::move(message));
}

void HeadlessWorld::succeed(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (auto it = failures_.find(key); it != failures_.end()) failures_.erase(it);
}

void HeadlessWorld::set_minimized(std::string_view label, bool minimized) {
  update(label, [minimized](WindowState& state) { state.minimized = minimized; });
}

void HeadlessWorld::set_maximized(std::string_view label, bool maximized) {
  update(label, [maximized](WindowState& state) { state.maximized = maximized; });
}

void HeadlessWorld::set_visible(std::string_view label, bool visible) {
  update(label, [visible](WindowState& state) { state.visible = visible; });
}

void HeadlessWorld::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void HeadlessWorld::set_geometry_reports(GeometryReports when) {
  std::lock_guard lock(mutex_);
  geometry_reports_ = when;
}

void HeadlessWorld::position_requested(std::string_view label, PhysicalPosition position) {
  report_requested_change(label, WindowMoved{position});
}

void HeadlessWorld::size_requested(std::string_view label, PhysicalSize size) {
  report_requested_change(label, WindowResized{size});
}

void HeadlessWorld::report_requested_change(std::string_view label, const WindowEvent& event) {
  GeometryReports when = GeometryReports::None;
  {
    std::lock_guard lock(mutex_);
    when = geometry_reports_;
  }
  switch (when) {
    case GeometryReports::None:
      return;
    case GeometryReports::InsideRequest:
      emit_window_event(label, event);
      return;
    case GeometryReports::Later:
      post([this, label = std::string(label), event] { emit_window_event(label, event); });
      return;
  }
}

void HeadlessWorld::set_run_mode(RunMode mode) {
  std::lock_guard lock(mutex_);
  run_mode_ = mode;
}

std::shared_ptr<const NativeWindowCallbacks> HeadlessWorld::callbacks_of(
    std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second.state.destroyed) return nullptr;
  return it->second.callbacks;
}

void HeadlessWorld::emit_window_event(std::string_view label, const WindowEvent& event) {
  // Called without the lock: the core may make requests from inside its handlers.
  if (auto callbacks = callbacks_of(label)) callbacks->event(event);
}

void HeadlessWorld::user_close(std::string_view label) {
  auto callbacks = callbacks_of(label);
  if (!callbacks) return;
  callbacks->event(WindowCloseRequested{});
  update(label, [](WindowState& state) {
    state.destroyed = true;
    state.visible = false;
  });
  // A dialog goes with its window; its question is answered as dismissed, later.
  std::deque<OpenQuestion> dismissed;
  {
    std::lock_guard lock(mutex_);
    if (auto slot = windows_.find(label); slot != windows_.end()) {
      dismissed.swap(slot->second.questions);
    }
  }
  for (auto& open : dismissed) {
    post([answered = std::move(open.answered)] { answered(QuestionAnswer::Dismissed); });
  }
  callbacks->event(WindowDestroyed{});
}

std::vector<Question> HeadlessWorld::open_questions(std::string_view label) const {
  std::lock_guard lock(mutex_);
  std::vector<Question> questions;
  if (auto slot = windows_.find(label); slot != windows_.end()) {
    for (const auto& open : slot->second.questions) questions.push_back(open.question);
  }
  return questions;
}

std::optional<NotificationPermissions> HeadlessWorld::notification_permissions(
    std::string_view label) const {
  auto callbacks = callbacks_of(label);
  if (!callbacks) return std::nullopt;
  return callbacks->notification_permissions;
}

void HeadlessWorld::question_asked(std::string_view label, Question question,
                                   std::function<void(QuestionAnswer)> answered) {
  std::lock_guard lock(mutex_);
  if (auto slot = windows_.find(label); slot != windows_.end()) {
    slot->second.questions.push_back({std::move(question), std::move(answered)});
  }
}

bool HeadlessWorld::page_requests_permission(std::string_view label, PermissionRequest request,
                                             std::function<void(bool granted)> granted) {
  auto callbacks = callbacks_of(label);
  if (!callbacks) return false;
  callbacks->permission(request, PermissionReply(std::move(granted)));
  return true;
}

bool HeadlessWorld::user_answers(std::string_view label, QuestionAnswer answer) {
  std::function<void(QuestionAnswer)> answered;
  {
    std::lock_guard lock(mutex_);
    auto slot = windows_.find(label);
    if (slot == windows_.end() || slot->second.questions.empty()) return false;
    answered = std::move(slot->second.questions.front().answered);
    slot->second.questions.pop_front();
  }
  answered(answer);
  return true;
}

void HeadlessWorld::user_move(std::string_view label, PhysicalPosition position) {
  if (!update(label, [position](WindowState& state) { state.outer_position = position; })) return;
  emit_window_event(label, WindowMoved{position});
}

void HeadlessWorld::user_resize(std::string_view label, PhysicalSize size) {
  if (!update(label, [size](WindowState& state) { state.inner_size = size; })) return;
  emit_window_event(label, WindowResized{size});
}

void HeadlessWorld::session_ends(std::string_view label) {
  auto callbacks = callbacks_of(label);
  if (callbacks && callbacks->session_ending) callbacks->session_ending();
}

std::optional<bool> HeadlessWorld::page_navigates(std::string_view label, const url::Url& target) {
  auto callbacks = callbacks_of(label);
  if (!callbacks) return std::nullopt;
  const bool allowed = callbacks->navigation(target);
  if (allowed) {
    update(label, [&target](WindowState& state) { state.url = std::string(target.href()); });
  }
  return allowed;
}

std::optional<NewWindowResponse> HeadlessWorld::page_opens_window(
    std::string_view label, const url::Url& target, const NewWindowFeatures& features) {
  auto callbacks = callbacks_of(label);
  if (!callbacks) return std::nullopt;
  return callbacks->new_window(target, features);
}

std::optional<CommandReply> HeadlessWorld::page_invokes(std::string_view label,
                                                        const url::Url& page,
                                                        std::string_view request) {
  auto callbacks = callbacks_of(label);
  if (!callbacks) return std::nullopt;
  return callbacks->command(page, request);
}

std::size_t HeadlessWorld::run_posted() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
    taken_ += tasks.size();
  }
  for (auto& task : tasks) task();
  return tasks.size();
}

Status HeadlessWorld::record(std::string_view key, std::string_view argument) {
  std::lock_guard lock(mutex_);
  std::string entry(key);
  if (!argument.empty()) entry.append(" ").append(argument);
  // A native window may only be used on the loop thread; a test sees any slip in the log.
  if (loop_thread_ != std::this_thread::get_id()) entry.append(" [off the loop thread]");
  log_.push_back(std::move(entry));
  if (auto it = failures_.find(key); it != failures_.end()) return tavelmir::fail(it->second);
  return {};
}

void HeadlessWorld::add_window(const config::WindowDeclaration& declaration,
                               NativeWindowCallbacks callbacks) {
  Slot slot;
  slot.state.declaration = declaration;
  slot.state.visible = declaration.visible;
  slot.state.maximized = declaration.maximized;
  // One physical pixel per logical pixel; the system places a window without a position.
  slot.state.inner_size = {static_cast<std::uint32_t>(declaration.size.width),
                           static_cast<std::uint32_t>(declaration.size.height)};
  if (declaration.position) {
    slot.state.outer_position = {static_cast<std::int32_t>(declaration.position->x),
                                 static_cast<std::int32_t>(declaration.position->y)};
  }
  slot.state.url = std::string(declaration.start_url.href());
  slot.callbacks = std::make_shared<const NativeWindowCallbacks>(std::move(callbacks));
  std::lock_guard lock(mutex_);
  windows_.insert_or_assign(declaration.label, std::move(slot));
}

bool HeadlessWorld::update(std::string_view label,
                           const std::function<void(WindowState&)>& change) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second.state.destroyed) return false;
  change(it->second.state);
  return true;
}

std::vector<Monitor> HeadlessWorld::monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

void HeadlessWorld::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ++posted_;
  }
  wake_.notify_all();
}

void HeadlessWorld::quit(int status) {
  {
    std::lock_guard lock(mutex_);
    log_.push_back("quit " + std::to_string(status));
    // Like the native loops, which queue the quit: the tasks posted before it still run.
    if (!quit_status_) {
      quit_status_ = status;
      quit_after_ = posted_;
    }
  }
  wake_.notify_all();
}

int HeadlessWorld::run(const std::function<void()>& on_ready) {
  claim_loop_thread();
  on_ready();
  std::unique_lock lock(mutex_);
  while (true) {
    if (quit_status_ && taken_ >= quit_after_) return *quit_status_;
    if (tasks_.empty()) {
      if (run_mode_ == RunMode::UntilIdle) return IDLE_STATUS;
      wake_.wait(lock, [this] { return quit_status_.has_value() || !tasks_.empty(); });
      continue;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    ++taken_;
    lock.unlock();
    task();
    lock.lock();
  }
}

void HeadlessWorld::claim_loop_thread() {
  std::lock_guard lock(mutex_);
  loop_thread_ = std::this_thread::get_id();
}

bool HeadlessWorld::is_loop_thread() const {
  std::lock_guard lock(mutex_);
  return loop_thread_ == std::this_thread::get_id();
}

void HeadlessWorld::set_engine_traits(EngineTraits traits) {
  std::lock_guard lock(mutex_);
  engine_traits_ = traits;
}

EngineTraits HeadlessWorld::engine_traits() const {
  std::lock_guard lock(mutex_);
  return engine_traits_;
}

std::shared_ptr<WindowPage> HeadlessWorld::page(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second.state.destroyed) return nullptr;
  return it->second.page.lock();
}

bool HeadlessWorld::page_loads(std::string_view label, std::string_view url,
                               std::optional<LoadFailure> failure) {
  const auto page = this->page(label);
  if (!page) return false;
  // As the engines report a load: its start, its answer or its failure, then its end.
  page->offline().load_started();
  if (failure) {
    page->offline().load_failed(url, *failure);
  } else {
    update(label, [url](WindowState& state) {
      state.url = std::string(url);
      state.own_page.clear();
    });
    page->offline().load_committed();
    page->on_page_committed();
  }
  page->offline().load_finished();
  return true;
}

std::optional<bool> HeadlessWorld::user_presses_reload(std::string_view label, bool bypass_cache,
                                                       WindowPage::Clock::time_point now) {
  const auto page = this->page(label);
  if (!page) return std::nullopt;
  if (page->on_reload_key(bypass_cache, now)) {
    page->reload(bypass_cache, now);
    return true;
  }
  // The engine's own reload, which a scripted failure refuses as an engine may.
  ignore_result(
      record(std::string(label) + " page reload", bypass_cache ? "bypassing the cache" : ""));
  return false;
}

std::optional<std::chrono::milliseconds> HeadlessWorld::retry_due(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end() || !it->second.retry) return std::nullopt;
  return it->second.retry->delay;
}

bool HeadlessWorld::fire_retry_timer(std::string_view label) {
  std::function<void()> fire;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.state.destroyed || !it->second.retry) return false;
    fire = std::move(it->second.retry->fire);
    it->second.retry.reset();
  }
  // Outside the lock: the call may start the timer again.
  fire();
  return true;
}

void HeadlessWorld::network_changes() {
  std::vector<std::function<void()>> watchers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [label, slot] : windows_) {
      if (!slot.state.destroyed && slot.network_changed) watchers.push_back(slot.network_changed);
    }
  }
  for (const auto& changed : watchers) changed();
}

void HeadlessWorld::page_reports(std::string_view label, PageIncident incident) {
  emit_window_event(label, WindowEvent{std::move(incident)});
}

void HeadlessWorld::attach_page(std::string_view label, std::weak_ptr<WindowPage> page) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) it->second.page = std::move(page);
}

void HeadlessWorld::retry_timer_started(std::string_view label, std::chrono::milliseconds delay,
                                        std::function<void()> fire) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) {
    it->second.retry = RetryTimer{delay, std::move(fire)};
  }
}

void HeadlessWorld::retry_timer_stopped(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) it->second.retry.reset();
}

void HeadlessWorld::network_watched(std::string_view label, std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) {
    it->second.network_changed = std::move(changed);
  }
}

}  // namespace tavelmir::platform::headless
