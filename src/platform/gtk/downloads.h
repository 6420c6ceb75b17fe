// Saves what a window's pages download into the user's Downloads folder
// (util::download_folder): under the suggested name made safe (platform/page/download_names.h),
// written to a hidden temporary name and renamed, never over an existing file, to the first
// free numbered name once complete; a failed or cancelled download leaves nothing. The user
// hears of each file (or failure) through a desktop notification, whose actions open the
// file or show its folder with the default handler (a program, script or installer is only
// shown in its folder); nothing else is ever handed to it. Which downloads go ahead by
// themselves is the window page's decision (platform/page/window_page.h); one it holds back is
// cancelled before any byte is written, and a notice names it and offers to download it
// again, as the user's.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "platform/gtk/desktop_notifications.h"
#include "platform/page/window_page.h"
#include "util/handles_linux.h"

namespace tavelmir::platform::gtk {

// Whether a response is saved rather than shown: an attachment, or a type the view cannot
// show.
bool is_download_response(WebKitResponsePolicyDecision* decision);

class Downloads {
 public:
  // Follows the downloads of `context` started by `web_view`'s pages, as `page` admits them;
  // all of them must outlive the object, which disconnects from them when dropped and
  // cancels (and removes) the downloads still running.
  Downloads(WebKitWebContext* context, WebKitWebView* web_view, WindowPage& page,
            DesktopNotifications& notifications);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  struct Active {
    util::GObjectRef<WebKitDownload> download;
    std::string folder;
    std::string name;            // the safe name, before numbering; empty until decided
    std::string temporary_path;  // empty until the destination is decided
    bool held_back = false;      // by the limiter: cancelled once its name is known
    bool failed = false;         // or held back; the user was told
  };

 private:
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, const char* suggested,
                                        gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  void follow(WebKitDownload* download, bool held_back);
  void download_for_user(const std::string& uri, const std::string& name);
  void complete(Active& active);
  void notify_failure(const std::string& name, const std::string& why);
  void notify_held_back(const std::string& name, const std::string& uri);

  WebKitWebContext* context_;
  WebKitWebView* web_view_;
  WindowPage& page_;
  DesktopNotifications& notifications_;
  std::map<WebKitDownload*, Active> active_;
  bool starting_for_user_ = false;  // while a notice's action starts a download
  // The notice of the latest download held back (one at a time), and how many were held
  // back since one last went ahead.
  DesktopNotifications::Ticket held_back_notice_ = 0;
  unsigned held_back_in_a_row_ = 0;
};

}  // namespace tavelmir::platform::gtk
