#include "navigation/main_window.h"

#include <utility>

#include "platform/fatal.h"

namespace tavelmir::navigation {
namespace {

// Seam: the navigation policy gives the builder its navigation and new-window hooks here,
// each with its own clone of the application handle. Until then the window keeps the
// platform's hooks.
void attach_navigation_hooks(platform::WindowBuilder& builder, const platform::App& app) {
  (void)builder;
  (void)app;
}

// Seam: the deep-link intake subscribes to newly delivered links and opens the launch's
// links here, once the window is in front. Until then there is nothing to take in.
Status take_in_deep_links(platform::App& app) {
  (void)app;
  return {};
}

}  // namespace

Status setup_main_window(platform::App& app) {
  const auto& windows = app.context().config.windows;
  if (windows.empty()) {
    fatal("no window is declared: the configuration file is expected to declare the main window");
  }
  auto builder = app.window_builder(windows.front());
  if (!builder) return std::unexpected(std::move(builder.error()));
  attach_navigation_hooks(*builder, app);
  auto window = builder->build();
  if (!window) return std::unexpected(std::move(window.error()));
  if (auto shown = window->show(); !shown) return shown;
  focus_main_window(app);
  return take_in_deep_links(app);
}

void focus_main_window(const platform::App& app) {
  auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return;
  // Each step is worth trying even when the one before it failed.
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

}  // namespace tavelmir::navigation
