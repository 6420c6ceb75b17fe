#include "platform/gtk/web_view.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/asset_scheme_handler.h"
#include "platform/gtk/rendering_path.h"
#include "platform/gtk/spelling.h"
#include "platform/user_languages.h"

namespace tavelmir::platform::gtk {
namespace {

using util::GObjectRef;

GObjectRef<WebKitWebsiteDataManager> make_data_manager(const WebProfile& profile) {
  if (profile.ephemeral()) {
    return GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  }
  // Everything of the profile, the cache included, lives in the one folder, so that
  // removing it removes all browser state.
  const std::string cache = profile.folder + G_DIR_SEPARATOR_S "cache";
  auto manager = GObjectRef<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", profile.folder.c_str(),
                                      "base-cache-directory", cache.c_str(), nullptr));
  const std::string cookies = profile.folder + G_DIR_SEPARATOR_S "cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return manager;
}

void apply_proxy(WebKitWebsiteDataManager* manager, const std::string& proxy_url) {
  const std::unique_ptr<WebKitNetworkProxySettings,
                        util::FreeWith<webkit_network_proxy_settings_free>>
      settings(webkit_network_proxy_settings_new(proxy_url.c_str(), /*ignore_hosts=*/nullptr));
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         settings.get());
}

// Test builds carry the local test service's certificate; release builds trust nothing extra.
Status trust_test_certificate(WebKitWebContext* context, const config::AppContext& app) {
  const std::string& pem = app.trusted_test_certificate;
  if (pem.empty()) return {};
  util::GErrorOwner error;
  const auto certificate = GObjectRef<GTlsCertificate>::adopt(
      g_tls_certificate_new_from_pem(pem.data(), static_cast<gssize>(pem.size()), error.out()));
  if (!certificate) {
    return fail("the test certificate of this build does not load: " + error.message());
  }
  webkit_web_context_allow_tls_certificate_for_host(
      context, certificate.get(), std::string(app.config.frontend_dist.hostname()).c_str());
  // The tests' second local origin, whose pages a service page embeds as another site.
  webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), "127.0.0.1");
  return {};
}

GdkRGBA to_gdk(const config::Rgba& colour) {
  return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                 colour.alpha / 255.0};
}

}  // namespace

void set_rendering_path(WebKitSettings* settings, RenderingPath path) {
  if (path == RenderingPath::software) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return;
  }
  // WebKit's own default: the property's default value in this WebKit version.
  GParamSpec* spec =
      g_object_class_find_property(G_OBJECT_GET_CLASS(settings), "hardware-acceleration-policy");
  const auto policy =
      static_cast<WebKitHardwareAccelerationPolicy>(G_PARAM_SPEC_ENUM(spec)->default_value);
  webkit_settings_set_hardware_acceleration_policy(settings, policy);
}

RenderingPath rendering_path_of(WebKitSettings* settings) {
  return webkit_settings_get_hardware_acceleration_policy(settings) ==
                 WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
             ? RenderingPath::software
             : RenderingPath::accelerated;
}

namespace {

// Before the first load, so that the service's first request already carries them.
void apply_user_languages(WebKitWebContext* context) {
  const std::vector<std::string> languages = user_languages(locale_settings_from_environment());
  if (languages.empty()) return;  // WebKit's own default
  std::vector<const char*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

}  // namespace

Result<GObjectRef<WebKitWebContext>> make_web_context(const WebProfile& profile,
                                                      const config::WindowDeclaration& declaration,
                                                      const config::AppContext& app) {
  auto manager = make_data_manager(profile);
  if (declaration.proxy_url) apply_proxy(manager.get(), *declaration.proxy_url);
  auto context = GObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  if (auto trusted = trust_test_certificate(context.get(), app); !trusted) {
    return std::unexpected(trusted.error());
  }
  register_asset_scheme(context.get(), app.asset_table);
  apply_user_languages(context.get());
  apply_spelling_when_idle(context.get());
  return context;
}

WebKitWebView* make_web_view(WebKitWebContext* context,
                             const config::WindowDeclaration& declaration,
                             const config::AppContext& app) {
  auto* web_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  webkit_settings_set_enable_javascript(settings, declaration.javascript_enabled);
  webkit_settings_set_enable_developer_extras(settings, declaration.devtools);
  // Calls: cameras, microphones and screens reach pages only through a permission request.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, app.mock_capture_devices);
  const RenderingChoice rendering = choose_rendering_path(read_rendering_inputs());
  if (!rendering.warning.empty()) g_printerr("tavelmir: %s\n", rendering.warning.c_str());
  // Only the software path changes a setting: elsewhere WebKit keeps its default.
  if (rendering.path == RenderingPath::software) set_rendering_path(settings, rendering.path);
  if (declaration.user_agent) {
    webkit_settings_set_user_agent(settings, declaration.user_agent->c_str());
  }
  if (declaration.background_color) {
    const GdkRGBA colour = to_gdk(*declaration.background_color);
    webkit_web_view_set_background_color(web_view, &colour);
  }
  // WebKitGTK binds no zoom keys of its own, so disabled zoom shortcuts need nothing here.
  if (!declaration.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(web_view));
  return web_view;
}

}  // namespace tavelmir::platform::gtk
