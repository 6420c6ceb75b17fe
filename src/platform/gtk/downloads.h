// Saves what a window's pages download into the user's Downloads folder
// (util::download_folder): under the suggested name made safe (platform/download_names.h),
// written to a hidden temporary name and renamed, never over an existing file, to the first
// free numbered name once complete; a failed or cancelled download leaves nothing. The user
// hears of each file (or failure) through a desktop notification, whose actions open the
// file or its folder with the default handler; nothing else is ever handed to it. Downloads
// a page starts without a user gesture are limited (platform/download_limiter.h).
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/download_limiter.h"
#include "platform/gtk/desktop_notifications.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

// Whether a response is saved rather than shown: an attachment, or a type the view cannot
// show.
bool is_download_response(WebKitResponsePolicyDecision* decision);

class Downloads {
 public:
  // Follows the downloads of `context` started by `web_view`'s pages; both and the
  // notifications must outlive the object, which disconnects from them when dropped and
  // cancels (and removes) the downloads still running.
  Downloads(WebKitWebContext* context, WebKitWebView* web_view,
            DesktopNotifications& notifications);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  struct Active {
    util::GObjectRef<WebKitDownload> download;
    std::string folder;
    std::string name;            // the safe name, before numbering
    std::string temporary_path;  // empty until the destination is decided
    bool failed = false;
  };

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, const char* suggested,
                                        gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);

  bool started_by_gesture(const char* uri);
  void complete(Active& active);
  void notify_failure(const std::string& name, const std::string& why);

  WebKitWebContext* context_;
  WebKitWebView* web_view_;
  DesktopNotifications& notifications_;
  DownloadLimiter limiter_;
  std::map<WebKitDownload*, Active> active_;
  // The URIs of the latest navigations the user asked for, with when they were asked.
  std::deque<std::pair<std::string, DownloadLimiter::Clock::time_point>> gestures_;
};

}  // namespace tavelmir::platform::gtk
