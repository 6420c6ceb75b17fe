#include "platform/gtk/offline_page.h"

#include <string_view>
#include <utility>

namespace tavelmir::platform::gtk {
namespace {

bool is_web_page(const char* uri) { return uri != nullptr && platform::is_web_page(uri); }

bool is_cancellation(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
         (error != nullptr && error->domain == WEBKIT_POLICY_ERROR) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) ||
         g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION);
}

}  // namespace

LoadFailure load_failure_of(const GError* error, bool certificate) {
  if (certificate || (error != nullptr && error->domain == G_TLS_ERROR)) {
    return LoadFailure::Certificate;
  }
  if (error == nullptr) return LoadFailure::NotAnswering;
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::NoNetwork;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_HOST_NOT_FOUND:
        return LoadFailure::NoNetwork;
      case G_IO_ERROR_PROXY_FAILED:
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH:
      case G_IO_ERROR_PROXY_NOT_ALLOWED:
        return LoadFailure::Proxy;
      default:
        return LoadFailure::NotAnswering;
    }
  }
  return LoadFailure::NotAnswering;
}

void OfflinePage::connect(WebKitWebView* web_view) {
  disconnect();
  web_view_ = web_view;
  web_load_ = false;
  resume_ = std::make_unique<ResumeWatch>([this] { recovery_.resumed(); });
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(web_view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(web_view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
}

void OfflinePage::disconnect() {
  if (web_view_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(web_view_, this);
  resume_.reset();
  web_load_ = false;
  web_view_ = nullptr;
}

void OfflinePage::on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  auto& self = *static_cast<OfflinePage*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // The own page (about:blank) and the shell's asset pages are not loads of the service.
      self.web_load_ = is_web_page(webkit_web_view_get_uri(web_view));
      self.certificate_refused_ = false;
      if (self.web_load_) self.recovery_.load_started();
      break;
    case WEBKIT_LOAD_COMMITTED:
      if (self.web_load_) self.recovery_.load_committed();
      break;
    case WEBKIT_LOAD_FINISHED:
      if (std::exchange(self.web_load_, false)) self.recovery_.load_finished();
      break;
    default:
      break;
  }
}

gboolean OfflinePage::on_load_failed(WebKitWebView*, WebKitLoadEvent event, const char* uri,
                                     GError* error, gpointer data) {
  auto& self = *static_cast<OfflinePage*>(data);
  // After a response (a failed body, say) the page is the service's; before one, only a
  // web page's failure is ours: the hook let it load.
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED || !is_web_page(uri) ||
      is_cancellation(error)) {
    return FALSE;
  }
  const LoadFailure failure = load_failure_of(error, self.certificate_refused_);
  g_printerr("tavelmir: %s could not be loaded (%s): %s\n", uri,
             error != nullptr ? error->message : "no reason given",
             std::string(failure_words(failure)).c_str());
  self.recovery_.load_failed(uri, failure);
  return TRUE;  // the own page instead of WebKit's
}

gboolean OfflinePage::on_tls_errors(WebKitWebView*, const char*, GTlsCertificate*,
                                    GTlsCertificateFlags, gpointer data) {
  // Never an exception for the certificate: the load fails, and "load-failed" follows.
  static_cast<OfflinePage*>(data)->certificate_refused_ = true;
  return FALSE;
}

}  // namespace tavelmir::platform::gtk
