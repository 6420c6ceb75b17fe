#include "platform/app.h"
#include "platform/app_core.h"

namespace tavelmir::platform {
namespace {

// Every request goes through the living application; once it has ended, the window is gone.
Status command(const std::weak_ptr<AppCore>& weak, const std::string& label,
               std::function<Status(NativeWindow&)> request) {
  auto core = weak.lock();
  if (!core) return fail(no_window_message(label));
  return core->command(label, std::move(request));
}

template <class T>
Result<T> query(const std::weak_ptr<AppCore>& weak, const std::string& label,
                std::function<Result<T>(NativeWindow&)> request) {
  auto core = weak.lock();
  if (!core) return fail(no_window_message(label));
  return core->template query<T>(label, std::move(request));
}

}  // namespace

Status Window::show() const {
  return command(core_, label_, [](NativeWindow& w) { return w.show(); });
}

Status Window::unminimize() const {
  return command(core_, label_, [](NativeWindow& w) { return w.unminimize(); });
}

Status Window::set_focus() const {
  return command(core_, label_, [](NativeWindow& w) { return w.set_focus(); });
}

Status Window::activate(std::string activation_token) const {
  return command(core_, label_, [token = std::move(activation_token)](NativeWindow& w) {
    return w.activate(token);
  });
}

Status Window::navigate(const url::Url& url) const {
  return command(core_, label_, [url](NativeWindow& w) { return w.navigate(url); });
}

Status Window::set_position(PhysicalPosition outer_position) const {
  return command(core_, label_,
                 [outer_position](NativeWindow& w) { return w.set_position(outer_position); });
}

Status Window::set_size(PhysicalSize inner_size) const {
  return command(core_, label_, [inner_size](NativeWindow& w) { return w.set_size(inner_size); });
}

Status Window::maximize() const {
  return command(core_, label_, [](NativeWindow& w) { return w.maximize(); });
}

Status Window::close() const {
  return command(core_, label_, [](NativeWindow& w) { return w.close(); });
}

Status Window::ask(const Question& question, std::function<void(QuestionAnswer)> answered) const {
  return command(core_, label_, [question, answered = std::move(answered)](NativeWindow& w) {
    return w.ask(question, answered);
  });
}

Result<bool> Window::is_minimized() const {
  return query<bool>(core_, label_, [](NativeWindow& w) { return w.is_minimized(); });
}

Result<bool> Window::is_maximized() const {
  return query<bool>(core_, label_, [](NativeWindow& w) { return w.is_maximized(); });
}

Result<bool> Window::is_visible() const {
  return query<bool>(core_, label_, [](NativeWindow& w) { return w.is_visible(); });
}

Result<PhysicalSize> Window::inner_size() const {
  return query<PhysicalSize>(core_, label_, [](NativeWindow& w) { return w.inner_size(); });
}

Result<PhysicalPosition> Window::outer_position() const {
  return query<PhysicalPosition>(core_, label_, [](NativeWindow& w) { return w.outer_position(); });
}

Result<std::vector<Monitor>> Window::available_monitors() const {
  // Asked through the window, so that it fails like every request once the window is gone.
  auto core = core_.lock();
  if (!core) return fail(no_window_message(label_));
  return core->query<std::vector<Monitor>>(
      label_, [&backend = core->backend()](NativeWindow&) { return backend.monitors(); });
}

void Window::on_event(std::function<void(const WindowEvent&)> handler) const {
  if (auto core = core_.lock()) core->subscribe(label_, std::move(handler));
}

}  // namespace tavelmir::platform
