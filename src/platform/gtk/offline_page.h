// The shell's own page in place of WebKit's error page when a service page cannot be
// reached, and its recovery without a click (platform/page/offline_recovery.h): main-frame
// loads that fail before a response, for a page the navigation hook lets load, show the
// page; GIO's network monitor, logind's resume and a GLib timer load the page again.
//
// Connect after the navigation hooks: their "load-failed" handler stops the emission for a
// page the hook refuses (and hands out), so only the service's pages reach this one.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/gtk/resume_watch.h"
#include "platform/page/offline_recovery.h"

namespace tavelmir::platform::gtk {

// The cause of a failed load as the page tells it; `certificate`: WebKit reported TLS errors
// for the load first.
LoadFailure load_failure_of(const GError* error, bool certificate);

class OfflinePage {
 public:
  explicit OfflinePage(std::string service_name) : service_name_(std::move(service_name)) {}
  ~OfflinePage() { disconnect(); }
  OfflinePage(const OfflinePage&) = delete;
  OfflinePage& operator=(const OfflinePage&) = delete;

  void connect(WebKitWebView* web_view);
  void disconnect();

  bool showing() const { return recovery_ && recovery_->offline(); }
  // The reload key: true when the own page shows and its page is loading again.
  bool retry_now() { return recovery_ && recovery_->retry_now(); }

 private:
  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* web_view, WebKitLoadEvent event, const char* uri,
                                 GError* error, gpointer self);
  static gboolean on_tls_errors(WebKitWebView* web_view, const char* uri,
                                GTlsCertificate* certificate, GTlsCertificateFlags errors,
                                gpointer self);

  std::string service_name_;
  WebKitWebView* web_view_ = nullptr;  // connected to, not owned
  std::unique_ptr<OfflineRecovery> recovery_;
  std::unique_ptr<ResumeWatch> resume_;
  bool web_load_ = false;             // the current main-frame load is of a web page
  bool certificate_refused_ = false;  // ... and WebKit refused its certificate
};

}  // namespace tavelmir::platform::gtk
