#include "platform/gtk/navigation_hooks.h"

#include <string_view>

#include "url/url.h"

namespace tavelmir::platform::gtk {
namespace {

const char* request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

const char* decision_uri(WebKitPolicyDecision* decision) {
  return request_uri(webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
}

// Link clicks, script and API navigations, form submissions, reloads and every redirect
// arrive here. WebKitGTK 4.1 does not tell which frame a navigation is for, so subframe
// navigations are asked as well.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto& callbacks = *static_cast<const NativeWindowCallbacks*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (navigation_allowed(callbacks.navigation, decision_uri(decision))) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Ignoring it here means no "create" follows for the same request.
      refuse_new_window(callbacks.new_window, decision_uri(decision));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses keep WebKit's own handling
  }
}

// Script-opened windows (window.open) come here without a new-window policy decision.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const auto& callbacks = *static_cast<const NativeWindowCallbacks*>(data);
  refuse_new_window(callbacks.new_window, request_uri(action));
  return nullptr;
}

}  // namespace

bool navigation_allowed(const NavigationHook& hook, const char* uri) {
  if (uri == nullptr) return false;
  const auto parsed = url::parse(std::string_view(uri));
  return parsed.has_value() && hook(parsed.value());
}

void refuse_new_window(const NewWindowHook& hook, const char* uri) {
  if (uri == nullptr) return;
  const auto parsed = url::parse(std::string_view(uri));
  if (parsed.has_value()) hook(parsed.value(), NewWindowFeatures{});
}

void connect_navigation_hooks(WebKitWebView* web_view, const NativeWindowCallbacks* callbacks) {
  auto* data = const_cast<NativeWindowCallbacks*>(callbacks);
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), data);
  g_signal_connect(web_view, "create", G_CALLBACK(on_create), data);
}

}  // namespace tavelmir::platform::gtk
