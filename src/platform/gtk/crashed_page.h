// A web view whose web process ends unexpectedly (out of memory, a driver fault, killed)
// shows nothing until something loads again: this loads the service page again, and the
// shell's own page after repeated crashes (platform/page_crashes.h decides which).
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/page_crashes.h"

namespace tavelmir::platform::gtk {

class CrashedPage {
 public:
  // `service_origin`: the origin whose pages are loaded again; `start_url`: the window's
  // start page, loaded in place of any other.
  CrashedPage(std::string service_origin, std::string start_url)
      : crashes_(std::move(service_origin), std::move(start_url)) {}
  ~CrashedPage() { disconnect(); }
  CrashedPage(const CrashedPage&) = delete;
  CrashedPage& operator=(const CrashedPage&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

 private:
  static void on_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                            gpointer self);

  PageCrashes crashes_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
};

}  // namespace tavelmir::platform::gtk
