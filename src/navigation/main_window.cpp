#include "navigation/main_window.h"

#include <utility>

#include "navigation/deep_link_intake.h"
#include "navigation/navigation_policy.h"
#include "platform/fatal.h"

namespace tavelmir::navigation {
namespace {

// The navigation policy's two hooks. The window that keeps them belongs to the
// application, so they hold it weakly: a strong handle would keep both alive for good.
// Once the application is gone nothing more is let through.
void attach_navigation_hooks(platform::WindowBuilder& builder, const platform::App& app) {
  builder.on_navigation([weak = app.downgrade()](const url::Url& url) {
    const auto app = weak.lock();
    return app && allow_navigation(*app, url);
  });
  builder.on_new_window(
      [weak = app.downgrade()](const url::Url& url, const platform::NewWindowFeatures& features) {
        const auto app = weak.lock();
        return app ? handle_new_window(*app, url, features) : platform::NewWindowResponse::Deny;
      });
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
  return intake_deep_links(app);
}

void focus_main_window(const platform::App& app, std::string_view activation_token) {
  auto window = app.get_window(MAIN_WINDOW_LABEL);
  if (!window) return;
  // Each step is worth trying even when the one before it failed, and a window that will not
  // come forward leaves nothing else to try: the failures are dropped.
  ignore_result(window->unminimize());
  ignore_result(window->show());
  if (activation_token.empty()) {
    ignore_result(window->set_focus());
  } else {
    ignore_result(window->activate(std::string(activation_token)));
  }
}

}  // namespace tavelmir::navigation
