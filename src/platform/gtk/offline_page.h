// The shell's own page in place of WebKit's error page when a service page cannot be
// reached: WebKit's main-frame loads, told to the window page's recovery
// (platform/page/offline_recovery.h), whose GLib timer and GIO network monitor the window
// hands over; logind's resume from here. A load that fails before a response, for a page
// the navigation hook lets load, shows the own page instead of WebKit's.
//
// Connect after the navigation hooks: their "load-failed" handler stops the emission for a
// page the hook refuses (and hands out), so only the service's pages reach this one.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/gtk/resume_watch.h"
#include "platform/page/offline_recovery.h"

namespace tavelmir::platform::gtk {

// The cause of a failed load as the page tells it; `certificate`: WebKit reported TLS errors
// for the load first.
LoadFailure load_failure_of(const GError* error, bool certificate);

class OfflinePage {
 public:
  // `recovery` must outlive this.
  explicit OfflinePage(OfflineRecovery& recovery) : recovery_(recovery) {}
  ~OfflinePage() { disconnect(); }
  OfflinePage(const OfflinePage&) = delete;
  OfflinePage& operator=(const OfflinePage&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

 private:
  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* web_view, WebKitLoadEvent event, const char* uri,
                                 GError* error, gpointer self);
  static gboolean on_tls_errors(WebKitWebView* web_view, const char* uri,
                                GTlsCertificate* certificate, GTlsCertificateFlags errors,
                                gpointer self);

  OfflineRecovery& recovery_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
  std::unique_ptr<ResumeWatch> resume_;
  bool web_load_ = false;             // the current main-frame load is of a web page
  bool certificate_refused_ = false;  // ... and WebKit refused its certificate
};

}  // namespace tavelmir::platform::gtk
