#include "navigation/main_window.h"

#include <cstdio>
#include <string>
#include <utility>

#include "navigation/deep_link_intake.h"
#include "navigation/navigation_policy.h"
#include "navigation/permission_desk.h"
#include "platform/fatal.h"
#include "services/permission_answers.h"
#include "services/window_state_file.h"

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

// Where the permission answers are kept: beside the window state, in the shell's own
// settings folder, never in the web view's profile. A window whose web view keeps nothing on
// disk (private browsing) keeps them for the run only, as it does when the folder is unknown.
// Answers an older shell kept in the profile folder are moved over first.
std::optional<std::filesystem::path> permission_answers_file(
    const platform::App& app, const config::WindowDeclaration& declaration) {
  const auto profile = app.web_profile_folder(declaration);
  if (!profile || !*profile) return std::nullopt;
  const auto settings = services::roaming_app_folder(app.context().config.identifier);
  if (!settings) return std::nullopt;
  auto file = *settings / services::PERMISSIONS_FILE_NAME;
  if (auto moved =
          services::move_permission_answers(**profile / services::PERMISSIONS_FILE_NAME, file);
      !moved) {
    // The old file stays where it is, and the next start tries again.
    const std::string line =
        "tavelmir: cannot move the permission answers: " + moved.error().message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return file;
}

// The permission desk answers the pages' requests and keeps the user's answers.
void attach_permission_desk(platform::WindowBuilder& builder, const platform::App& app,
                            const config::WindowDeclaration& declaration) {
  const auto file = permission_answers_file(app, declaration);
  auto desk = std::make_shared<PermissionDesk>(declaration.start_url.origin(),
                                               app.context().config.display_name, file);
  auto known = desk->notification_permissions();
  builder.on_permission(
      [desk](const platform::Window& window, const platform::PermissionRequest& request,
             platform::PermissionReply reply) { desk->handle(window, request, std::move(reply)); },
      std::move(known));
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
  attach_permission_desk(*builder, app, windows.front());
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
