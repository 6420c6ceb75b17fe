#include "config/build_app_context.h"

#include <string>
#include <utility>

#include "config/app_identity.h"
#include "config/default_window_icon.h"
#include "config/facility_settings.h"
#include "config/main_window_declaration.h"
#include "config/semantic_version.h"
#include "tavelmir/build_settings.h"

namespace tavelmir::config {
namespace {

Result<url::Url> parse_front_end_root(std::string_view service_origin) {
  const std::string root = std::string(service_origin) + "/";
  auto parsed = url::parse(root);
  if (!parsed) {
    return fail("the service origin '" + std::string(service_origin) +
                "' does not parse as a URL: " + std::string(url::to_string(parsed.error())));
  }
  return std::move(parsed).value();
}

}  // namespace

Result<AppContext> build_app_context() {
  auto context = build_app_context(build::SERVICE_ORIGIN);
  if (context) {
    context->trusted_test_certificate = std::string(build::TEST_TRUSTED_CERT_PEM);
    // Only a build for the local test service carries its certificate.
    context->mock_capture_devices = !build::TEST_TRUSTED_CERT_PEM.empty();
  }
  return context;
}

Result<AppContext> build_app_context(std::string_view service_origin) {
  ShellConfig config;

  // 1. Identity.
  config.display_name = "Tavelmir";
  config.version = "0.1.0";
  config.identifier = std::string(APP_IDENTIFIER);

  // 2. The window, starting at the root of the service.
  auto start_url = parse_front_end_root(service_origin);
  if (!start_url) return std::unexpected(start_url.error());
  config.windows.push_back(main_window_declaration(std::move(*start_url)));

  // 3. The front-end locations, each parsed on its own.
  auto frontend_dist = parse_front_end_root(service_origin);
  if (!frontend_dist) return std::unexpected(frontend_dist.error());
  config.frontend_dist = std::move(*frontend_dist);
  auto dev_url = parse_front_end_root(service_origin);
  if (!dev_url) return std::unexpected(dev_url.error());
  config.dev_url = std::move(*dev_url);

  // 4. Icon sources; the security switches keep their neutral values.
  config.icon_sources = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  config.security = SecuritySettings{};

  // 5. Facility settings.
  config.facility_settings = shell_facility_settings();

  // 6. Package description.
  auto version = parse_semantic_version("0.1.0");
  if (!version) return std::unexpected(version.error());
  PackageDescription package{
      .name = "Tavelmir",
      .version = std::move(*version),
      .maker = "Tavelmir Studios",
      .description = "Desktop shell for Tavelmir",
      .package_name = "tavelmir-desktop",
  };

  // 7. Permissions: no page is granted any command.
  PermissionSet permissions;

  // 8. The context.
  AppContext context;
  context.config = std::move(config);
  context.asset_table = AssetTable{};
  context.default_window_icon = default_window_icon();
  context.package = std::move(package);
  context.bridge = BridgeArrangement::Direct;
  context.permissions = std::move(permissions);
  context.page_scripts = {};
  context.tray_icon = std::nullopt;
  context.sign_in_host = std::string(build::GOOGLE_SIGNIN_HOST);
  return context;
}

}  // namespace tavelmir::config
