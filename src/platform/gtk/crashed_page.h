// A web view whose web process ends unexpectedly (out of memory, a driver fault, killed)
// shows nothing until something loads again: this loads the service page again, and the
// shell's own page after repeated crashes (platform/page_crashes.h decides which).
//
// It also watches the page's start: the window shown, the first load committed and the
// first frame drawn after it (the start-up trace's milestones). A web process that ends
// before that first frame may be one the rendering path cannot run on this machine (a GL
// driver that fails, say): the web view then moves to the other rendering path, once, and
// the crash is handled as any other.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/page_crashes.h"
#include "platform/startup_trace.h"

namespace tavelmir::platform::gtk {

class CrashedPage {
 public:
  // `service_origin`: the origin whose pages are loaded again; `start_url`: the window's
  // start page, loaded in place of any other.
  CrashedPage(std::string service_origin, std::string start_url)
      : crashes_(std::move(service_origin), std::move(start_url)),
        trace_(StartupTrace::from_environment()) {}
  ~CrashedPage() { disconnect(); }
  CrashedPage(const CrashedPage&) = delete;
  CrashedPage& operator=(const CrashedPage&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

  // Whether a frame of a committed page has been drawn since the web view was connected.
  bool painted() const { return painted_; }

 private:
  static void on_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer self);
  static gboolean on_draw(GtkWidget* widget, cairo_t* cairo, gpointer self);
  static void on_map(GtkWidget* widget, gpointer self);

  PageCrashes crashes_;
  StartupTrace trace_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
  bool shown_ = false;
  bool committed_ = false;
  bool painted_ = false;
  bool path_switched_ = false;
};

}  // namespace tavelmir::platform::gtk
