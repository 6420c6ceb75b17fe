#include "platform/app.h"
#include "platform/app_core.h"

namespace tavelmir::platform {

Status Window::show() const {
  return core_->command(label_, [](NativeWindow& w) { return w.show(); });
}

Status Window::unminimize() const {
  return core_->command(label_, [](NativeWindow& w) { return w.unminimize(); });
}

Status Window::set_focus() const {
  return core_->command(label_, [](NativeWindow& w) { return w.set_focus(); });
}

Status Window::navigate(const url::Url& url) const {
  return core_->command(label_, [url](NativeWindow& w) { return w.navigate(url); });
}

Status Window::set_position(PhysicalPosition outer_position) const {
  return core_->command(
      label_, [outer_position](NativeWindow& w) { return w.set_position(outer_position); });
}

Status Window::set_size(PhysicalSize inner_size) const {
  return core_->command(label_, [inner_size](NativeWindow& w) { return w.set_size(inner_size); });
}

Status Window::maximize() const {
  return core_->command(label_, [](NativeWindow& w) { return w.maximize(); });
}

Status Window::close() const {
  return core_->command(label_, [](NativeWindow& w) { return w.close(); });
}

Result<bool> Window::is_minimized() const {
  return core_->query<bool>(label_, [](NativeWindow& w) { return w.is_minimized(); });
}

Result<bool> Window::is_maximized() const {
  return core_->query<bool>(label_, [](NativeWindow& w) { return w.is_maximized(); });
}

Result<bool> Window::is_visible() const {
  return core_->query<bool>(label_, [](NativeWindow& w) { return w.is_visible(); });
}

Result<PhysicalSize> Window::inner_size() const {
  return core_->query<PhysicalSize>(label_, [](NativeWindow& w) { return w.inner_size(); });
}

Result<PhysicalPosition> Window::outer_position() const {
  return core_->query<PhysicalPosition>(label_, [](NativeWindow& w) { return w.outer_position(); });
}

Result<std::vector<Monitor>> Window::available_monitors() const {
  // Asked through the window, so that it fails like every request once the window is gone.
  Backend& backend = core_->backend();
  return core_->query<std::vector<Monitor>>(
      label_, [&backend](NativeWindow&) { return backend.monitors(); });
}

void Window::on_event(std::function<void(const WindowEvent&)> handler) const {
  core_->subscribe(label_, std::move(handler));
}

}  // namespace tavelmir::platform
