#include "platform/headless/native_window.h"

#include <string>
#include <utility>

namespace tavelmir::platform::headless {

HeadlessWindow::HeadlessWindow(std::shared_ptr<HeadlessWorld> world,
                               const config::WindowDeclaration& declaration,
                               const config::AppContext& app)
    : world_(std::move(world)),
      label_(declaration.label),
      engine_(world_, label_),
      page_(std::make_shared<WindowPage>(
          engine_, world_->engine_traits(), PageCrashes::of_window(app, declaration),
          std::string(declaration.start_url.href()),
          OfflineSources{app.config.display_name,
                         std::make_unique<HeadlessRetryTimer>(world_, label_),
                         std::make_unique<HeadlessNetworkMonitor>(world_, label_)})) {
  world_->attach_page(label_, page_);
  page_->report_to(
      [world = std::weak_ptr<HeadlessWorld>(world_), label = label_](PageIncident incident) {
        if (auto alive = world.lock()) alive->page_reports(label, std::move(incident));
      });
}

Status HeadlessWindow::change(std::string_view verb, std::string_view argument,
                              const std::function<void(WindowState&)>& apply) {
  if (auto recorded = world_->record(label_ + " " + std::string(verb), argument); !recorded) {
    return recorded;
  }
  if (!world_->update(label_, apply)) return fail("the window '" + label_ + "' is gone");
  return {};
}

template <class T>
Result<T> HeadlessWindow::read(std::string_view verb, T (*pick)(const WindowState&)) const {
  if (auto recorded = world_->record(label_ + " " + std::string(verb)); !recorded) {
    return std::unexpected(recorded.error());
  }
  auto state = world_->window(label_);
  if (!state || state->destroyed) return fail("the window '" + label_ + "' is gone");
  return pick(*state);
}

Status HeadlessWindow::show() {
  return change("show", {}, [](WindowState& s) { s.visible = true; });
}

Status HeadlessWindow::unminimize() {
  return change("unminimize", {}, [](WindowState& s) { s.minimized = false; });
}

Status HeadlessWindow::set_focus() {
  return change("set_focus", {}, [](WindowState& s) { s.focused = true; });
}

Status HeadlessWindow::activate(const std::string& activation_token) {
  return change("activate", activation_token, [](WindowState& s) { s.focused = true; });
}

Status HeadlessWindow::navigate(const url::Url& url) {
  const std::string href(url.href());
  return change("navigate", href, [&href](WindowState& s) { s.url = href; });
}

Status HeadlessWindow::set_position(PhysicalPosition p) {
  const std::string argument = std::to_string(p.x) + "," + std::to_string(p.y);
  auto changed = change("set_position", argument, [p](WindowState& s) { s.outer_position = p; });
  if (changed) world_->position_requested(label_, p);
  return changed;
}

Status HeadlessWindow::set_size(PhysicalSize size) {
  const std::string argument = std::to_string(size.width) + "x" + std::to_string(size.height);
  auto changed = change("set_size", argument, [size](WindowState& s) { s.inner_size = size; });
  if (changed) world_->size_requested(label_, size);
  return changed;
}

Status HeadlessWindow::maximize() {
  return change("maximize", {}, [](WindowState& s) { s.maximized = true; });
}

Status HeadlessWindow::close() {
  if (auto recorded = world_->record(label_ + " close"); !recorded) return recorded;
  world_->user_close(label_);
  return {};
}

Status HeadlessWindow::ask(const Question& question, std::function<void(QuestionAnswer)> answered) {
  if (auto recorded = world_->record(label_ + " ask", question.text); !recorded) return recorded;
  auto state = world_->window(label_);
  if (!state || state->destroyed) return fail("the window '" + label_ + "' is gone");
  world_->question_asked(label_, question, std::move(answered));
  return {};
}

Result<bool> HeadlessWindow::is_minimized() const {
  return read<bool>("is_minimized", [](const WindowState& s) { return s.minimized; });
}

Result<bool> HeadlessWindow::is_maximized() const {
  return read<bool>("is_maximized", [](const WindowState& s) { return s.maximized; });
}

Result<bool> HeadlessWindow::is_visible() const {
  return read<bool>("is_visible", [](const WindowState& s) { return s.visible; });
}

Result<PhysicalSize> HeadlessWindow::inner_size() const {
  return read<PhysicalSize>("inner_size", [](const WindowState& s) { return s.inner_size; });
}

Result<PhysicalPosition> HeadlessWindow::outer_position() const {
  return read<PhysicalPosition>("outer_position",
                                [](const WindowState& s) { return s.outer_position; });
}

}  // namespace tavelmir::platform::headless
