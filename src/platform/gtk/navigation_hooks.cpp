#include "platform/gtk/navigation_hooks.h"

#include <string_view>

#include "platform/asset_scheme.h"
#include "platform/frame_navigation.h"
#include "platform/gtk/command_bridge.h"
#include "platform/gtk/downloads.h"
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

bool is_page_made(const char* uri) {
  return uri != nullptr && (g_str_has_prefix(uri, "blob:") || g_str_has_prefix(uri, "data:"));
}

bool is_cancellation(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

// Link clicks, script and API navigations, form submissions, reloads and every redirect,
// of the main frame and of frames alike, arrive as navigation actions; every response,
// with the frame it is for, as a response decision.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto& hooks = *static_cast<const NavigationHooks*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // What the page made itself (a blob: or data: URL, as a download link's file) is
      // never the hook's business, whoever asked.
      const bool allowed =
          webkit_navigation_action_is_user_gesture(action) && !is_page_made(request_uri(action))
              ? navigation_allowed(hooks.callbacks().navigation, request_uri(action))
              : may_start_unprompted(hooks.callbacks().navigation, request_uri(action));
      if (allowed) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Ignoring it here means no "create" follows for the same request.
      refuse_new_window(hooks.callbacks().new_window, decision_uri(decision));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
      const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
      const bool file = is_download_response(response);
      // The main frame goes only where the hook lets it, a file there included (a refused
      // one is handed out as a link, as the hook does); a file the page made itself is saved.
      if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
          !(file && is_page_made(uri)) && !navigation_allowed(hooks.callbacks().navigation, uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // A file to save, of a frame or of a place the main frame may go, is saved
      // (downloads.h).
      if (file) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// A main-frame load that failed before its response (an unreachable host, a refused
// certificate). One the navigation hook refuses is its business (it hands out what goes
// to the default handler), and the page shown stays in place of WebKit's error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                        gpointer data) {
  if (is_cancellation(error)) return FALSE;
  const auto& hooks = *static_cast<const NavigationHooks*>(data);
  return navigation_allowed(hooks.callbacks().navigation, uri) ? FALSE : TRUE;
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
  g_signal_connect(web_view, "load-failed", G_CALLBACK(on_load_failed), this);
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

bool may_start_unprompted(const NavigationHook& hook, const char* uri) {
  if (uri == nullptr) return false;
  const auto parsed = url::parse(std::string_view(uri));
  if (!parsed.has_value()) return false;
  // about: pages and the shell's own have no response to decide at, and the hook never
  // hands them out.
  const std::string_view scheme = parsed->scheme();
  if (scheme == "about" || scheme == INTERNAL_ASSET_SCHEME) return hook(parsed.value());
  return frame_may_load(parsed.value());
}

void refuse_new_window(const NewWindowHook& hook, const char* uri) {
  if (uri == nullptr) return;
  const auto parsed = url::parse(std::string_view(uri));
  if (parsed.has_value()) hook(parsed.value(), NewWindowFeatures{});
}

}  // namespace tavelmir::platform::gtk
