// The web view's permission requests to the window's permission hook, and the notification
// answers the web processes know from their start.
//
// WebKitGTK names no origin for a request. A request is taken as coming from the document
// the main frame last committed: the page in the window, not a page still loading in its
// place. Frames of other origins reach the engine's own rules first (their camera,
// microphone and notification requests are refused inside the web process unless the page
// delegates them, and the device names follow the camera and microphone), so what arrives
// here of those kinds is the main document's own request or one it delegated. The engine
// does not filter clipboard reads: any frame may raise one on a click inside it, so a
// clipboard read goes to the hook with no origin at all.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gtk/ui_trace.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

// The kinds a request of the engine stands for: a user media request may be for a camera and
// a microphone at once; a request this shell does not know is Other.
std::vector<PermissionKind> permission_kinds(WebKitPermissionRequest* request);

// Whether the main document's origin may stand for the request's: not for the kinds the
// engine raises for frames of any origin (clipboard reads).
bool comes_from_main_document(WebKitPermissionRequest* request);

class PermissionRequests {
 public:
  // `callbacks` outlives this object; the notification answers are the callbacks' own.
  PermissionRequests(WebKitWebContext* context, const NativeWindowCallbacks* callbacks,
                     UiTrace trace);
  ~PermissionRequests();
  PermissionRequests(const PermissionRequests&) = delete;
  PermissionRequests& operator=(const PermissionRequests&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

  // What new web processes are told about notifications: the answers known at start, with
  // those given since.
  struct Known;

 private:
  static gboolean on_request(WebKitWebView* web_view, WebKitPermissionRequest* request,
                             gpointer self);
  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer self);
  static void on_initialize_notifications(WebKitWebContext* context, gpointer self);

  util::GObjectRef<WebKitWebContext> context_;  // the web view may go first
  const NativeWindowCallbacks* callbacks_;
  UiTrace trace_;
  WebKitWebView* web_view_ = nullptr;
  std::string committed_uri_;  // the main frame's committed document; none yet: ""
  std::shared_ptr<Known> known_;
};

}  // namespace tavelmir::platform::gtk
