#include "platform/gtk/permission_requests.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "url/url.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

struct PermissionRequests::Known {
  NotificationPermissions notifications;

  void record(const std::string& origin, bool granted) {
    auto& from = granted ? notifications.denied : notifications.allowed;
    auto& to = granted ? notifications.allowed : notifications.denied;
    std::erase(from, origin);
    if (std::find(to.begin(), to.end(), origin) == to.end()) to.push_back(origin);
  }
};

namespace {

std::string origin_of(const char* uri) {
  if (uri == nullptr) return "null";
  const auto parsed = url::parse(std::string_view(uri));
  return parsed ? parsed->origin() : "null";
}

std::string_view name_of(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Notifications:
      return "notifications";
    case PermissionKind::Camera:
      return "camera";
    case PermissionKind::Microphone:
      return "microphone";
    case PermissionKind::ScreenCapture:
      return "screen-capture";
    case PermissionKind::ClipboardRead:
      return "clipboard-read";
    case PermissionKind::Geolocation:
      return "geolocation";
    case PermissionKind::DeviceInfo:
      return "device-info";
    case PermissionKind::Other:
      break;
  }
  return "other";
}

bool has(const std::vector<PermissionKind>& kinds, PermissionKind kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A GList of security origins for WebKit, freed with them.
struct OriginList {
  explicit OriginList(const std::vector<std::string>& origins) {
    for (const auto& origin : origins) {
      list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
    }
  }
  ~OriginList() {
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  }
  OriginList(const OriginList&) = delete;
  OriginList& operator=(const OriginList&) = delete;
  GList* list = nullptr;
};

}  // namespace

std::vector<PermissionKind> permission_kinds(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::Notifications};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      return {PermissionKind::ScreenCapture};
    }
    std::vector<PermissionKind> kinds;
    if (webkit_user_media_permission_is_for_video_device(media)) {
      kinds.push_back(PermissionKind::Camera);
    }
    if (webkit_user_media_permission_is_for_audio_device(media)) {
      kinds.push_back(PermissionKind::Microphone);
    }
    if (kinds.empty()) kinds.push_back(PermissionKind::Other);
    return kinds;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {PermissionKind::DeviceInfo};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::ClipboardRead};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::Geolocation};
  return {PermissionKind::Other};
}

bool comes_from_main_document(WebKitPermissionRequest* request) {
  return !WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request);
}

PermissionRequests::PermissionRequests(WebKitWebContext* context,
                                       const NativeWindowCallbacks* callbacks, UiTrace trace)
    : context_(util::GObjectRef<WebKitWebContext>::retain(context)),
      callbacks_(callbacks),
      trace_(trace),
      known_(std::make_shared<Known>(Known{callbacks->notification_permissions})) {
  // Before the first web process starts, which asks for them.
  g_signal_connect(context_.get(), "initialize-notification-permissions",
                   G_CALLBACK(on_initialize_notifications), this);
}

PermissionRequests::~PermissionRequests() {
  disconnect();
  g_signal_handlers_disconnect_by_data(context_.get(), this);
}

void PermissionRequests::connect(WebKitWebView* web_view) {
  web_view_ = web_view;
  g_signal_connect(web_view_, "permission-request", G_CALLBACK(on_request), this);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

void PermissionRequests::disconnect() {
  if (web_view_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(std::exchange(web_view_, nullptr), this);
}

void PermissionRequests::on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event,
                                         gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // Kept as it comes; parsed only when a page asks for something, which is rare.
  const char* uri = webkit_web_view_get_uri(web_view);
  static_cast<PermissionRequests*>(self)->committed_uri_ = uri != nullptr ? uri : "";
}

gboolean PermissionRequests::on_request(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer data) {
  auto* self = static_cast<PermissionRequests*>(data);
  PermissionRequest asked{std::nullopt, permission_kinds(request)};
  if (comes_from_main_document(request)) asked.origin = origin_of(self->committed_uri_.c_str());
  // The origin as the trace and the notification answers name it.
  const std::string origin = asked.origin.value_or("an unknown origin");
  if (self->trace_.enabled()) {
    std::string kinds;
    for (const auto kind : asked.kinds)
      kinds += std::string(kinds.empty() ? "" : ",") += name_of(kind);
    self->trace_.note("permission request " + kinds + " from " + origin);
  }
  const bool notifications = has(asked.kinds, PermissionKind::Notifications);
  // Held until answered: the engine waits for it, and a reply dropped unanswered denies.
  PermissionReply reply([request = util::GObjectRef<WebKitPermissionRequest>::retain(request),
                         known = std::weak_ptr<Known>(self->known_),
                         notifications = notifications && asked.origin.has_value(), origin,
                         trace = self->trace_](bool granted) {
    if (granted) {
      webkit_permission_request_allow(request.get());
    } else {
      webkit_permission_request_deny(request.get());
    }
    trace.note(std::string("permission ") + (granted ? "allowed" : "denied") + " for " + origin);
    if (auto list = known.lock(); list && notifications) list->record(origin, granted);
  });
  const auto hook = self->callbacks_->permission;  // it may drop the window
  hook(asked, std::move(reply));
  return TRUE;
}

void PermissionRequests::on_initialize_notifications(WebKitWebContext* context, gpointer self) {
  const auto& known = static_cast<PermissionRequests*>(self)->known_->notifications;
  const OriginList allowed(known.allowed);
  const OriginList denied(known.denied);
  webkit_web_context_initialize_notification_permissions(context, allowed.list, denied.list);
}

}  // namespace tavelmir::platform::gtk
