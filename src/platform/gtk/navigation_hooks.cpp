#include "platform/gtk/navigation_hooks.h"

#include <string_view>

#include "platform/gtk/command_bridge.h"
#include "platform/gtk/web_process_extension.h"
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

// Link clicks, script and API navigations, form submissions, reloads and every redirect,
// of the main frame and of frames alike (WebKitGTK does not say which), arrive here.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto& hooks = *static_cast<const NavigationHooks*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (navigation_allowed(hooks.callbacks().navigation, decision_uri(decision))) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Ignoring it here means no "create" follows for the same request.
      refuse_new_window(hooks.callbacks().new_window, decision_uri(decision));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses keep WebKit's own handling
  }
}

// Script-opened windows (window.open) come here without a new-window policy decision.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const auto& hooks = *static_cast<const NavigationHooks*>(data);
  refuse_new_window(hooks.callbacks().new_window, request_uri(action));
  return nullptr;
}

}  // namespace

std::unique_ptr<NavigationHooks> NavigationHooks::prepare(WebKitWebContext* context,
                                                          const NativeWindowCallbacks* callbacks) {
  std::unique_ptr<NavigationHooks> hooks(new NavigationHooks(callbacks));
  if (const auto folder = web_extension_folder()) load_web_extension(context, *folder);
  return hooks;
}

NavigationHooks::~NavigationHooks() { disconnect(); }

void NavigationHooks::connect(WebKitWebView* web_view) {
  disconnect();
  web_view_ = web_view;
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web_view, "create", G_CALLBACK(on_create), this);
  connect_command_bridge(web_view, callbacks_);
}

void NavigationHooks::disconnect() {
  if (web_view_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_signal_handlers_disconnect_by_data(web_view_, const_cast<NativeWindowCallbacks*>(callbacks_));
  web_view_ = nullptr;
}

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

}  // namespace tavelmir::platform::gtk
