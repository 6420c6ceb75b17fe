// A web view whose web process ends unexpectedly (out of memory, a driver fault, killed)
// shows nothing until something loads again: this tells the window's page
// (platform/page/window_page.h), which loads the service page again, and the shell's own
// page after repeated crashes.
//
// A web process that ends before the page's first frame may be one the rendering path
// cannot run on this machine (a GL driver that fails, say): the web view then moves to the
// other rendering path, once, and the crash is handled as any other.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/page_start_watch.h"
#include "platform/page/window_page.h"

namespace tavelmir::platform::gtk {

class CrashedPage {
 public:
  // `page`: the window's page; `start`: the watch of the same web view's start; both must
  // outlive this.
  CrashedPage(WindowPage& page, const PageStartWatch& start) : page_(page), start_(start) {}
  ~CrashedPage() { disconnect(); }
  CrashedPage(const CrashedPage&) = delete;
  CrashedPage& operator=(const CrashedPage&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

 private:
  static void on_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                            gpointer self);

  WindowPage& page_;
  const PageStartWatch& start_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
  bool path_switched_ = false;
};

}  // namespace tavelmir::platform::gtk
