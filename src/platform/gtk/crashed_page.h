// A web view whose web process ends unexpectedly (out of memory, a driver fault, killed)
// shows nothing until something loads again: this loads the service page again, and the
// shell's own page after repeated crashes (platform/page_crashes.h decides which).
//
// A web process that ends before the page's first frame may be one the rendering path
// cannot run on this machine (a GL driver that fails, say): the web view then moves to the
// other rendering path, once, and the crash is handled as any other.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/page_start_watch.h"
#include "platform/page_crashes.h"

namespace tavelmir::platform::gtk {

class CrashedPage {
 public:
  // `crashes`: which pages are loaded again, and the window's start page for any other;
  // `start`: the watch of the same web view's start, which must outlive this.
  CrashedPage(PageCrashes crashes, const PageStartWatch& start)
      : crashes_(std::move(crashes)), start_(start) {}
  ~CrashedPage() { disconnect(); }
  CrashedPage(const CrashedPage&) = delete;
  CrashedPage& operator=(const CrashedPage&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

 private:
  static void on_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                            gpointer self);

  PageCrashes crashes_;
  const PageStartWatch& start_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
  bool path_switched_ = false;
};

}  // namespace tavelmir::platform::gtk
