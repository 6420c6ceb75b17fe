#include "platform/gtk/web_extension/main_frame_gate.h"

#include <cstring>

#include "platform/gtk/web_extension/protocol.h"

namespace tavelmir::platform::gtk::web_extension {
namespace {

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(request);
  const char* redirected_from =
      redirected_response != nullptr ? webkit_uri_response_get_uri(redirected_response) : nullptr;
  if (!is_main_frame_document_request(uri, redirected_from, webkit_web_page_get_uri(page))) {
    return FALSE;
  }
  if (static_cast<VerdictClient*>(data)->allows(uri)) return FALSE;
  // Cancelling the request (returning TRUE) would make WebKit show an empty document in
  // place of the page; a request it cannot load fails the load and keeps the page.
  webkit_uri_request_set_uri(request, extension_protocol::REFUSED_URI);
  return FALSE;
}

bool same(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

bool is_main_frame_document_request(const char* uri, const char* redirected_from,
                                    const char* page_uri) {
  if (page_uri == nullptr || *page_uri == '\0') return false;
  return same(uri, page_uri) || same(redirected_from, page_uri);
}

void guard_main_frame(WebKitWebPage* page, VerdictClient* verdicts) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), verdicts);
}

}  // namespace tavelmir::platform::gtk::web_extension
