#include "navigation/navigation_policy.h"

#include <string_view>

#include "platform/asset_scheme.h"
#include "services/opener_facility.h"

namespace tavelmir::navigation {
namespace {

bool is_service_host(std::string_view host, std::string_view service) {
  if (host == service) return true;
  return host.size() > service.size() && host.ends_with(service) &&
         host[host.size() - service.size() - 1] == '.';
}

}  // namespace

bool is_external_scheme(const url::Url& url) {
  const std::string_view scheme = url.scheme();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

void open_externally(const platform::App& app, const url::Url& url) {
  if (const auto opener = app.facility<services::OpenerFacility>()) {
    // The navigation is refused either way; a handler that will not start has no one to tell.
    ignore_result(opener->open_with_default_handler(url.href()));
  }
}

bool allow_navigation(const platform::App& app, const url::Url& url) {
  const std::string_view scheme = url.scheme();
  if (scheme == "https" && url.has_host()) {
    const std::string_view host = url.hostname();
    const config::AppContext& context = app.context();
    if (is_service_host(host, context.config.frontend_dist.hostname()) ||
        host == context.sign_in_host) {
      return true;
    }
  }
  if (scheme == "about" || scheme == platform::INTERNAL_ASSET_SCHEME) return true;
  if (is_external_scheme(url)) open_externally(app, url);
  return false;
}

platform::NewWindowResponse handle_new_window(const platform::App& app, const url::Url& url,
                                              const platform::NewWindowFeatures& /*features*/) {
  if (is_external_scheme(url)) open_externally(app, url);
  return platform::NewWindowResponse::Deny;
}

}  // namespace tavelmir::navigation
