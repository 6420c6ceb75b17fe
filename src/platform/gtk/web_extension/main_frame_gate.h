// Holds every request of the main frame's document to the window's navigation hook.
//
// WebKitGTK's policy signal does not tell the back end which frame navigates, so the back
// end lets navigations go ahead and this gate, inside the web process, stops the main
// frame's: the page's URI is the URL the main frame is loading (WebKit sets it when the
// main frame starts a load and when that load is redirected, and for no other frame), so
// a request for that URL, or a redirect away from it, belongs to the main frame's
// document. Such a request is sent on only when the hook allows its URL; a refused one
// is turned into a request WebKit cannot load, so the page that was shown stays. Other
// requests (frames, images, scripts) are left to WebKit.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include "platform/gtk/web_extension/verdict_client.h"

namespace tavelmir::platform::gtk::web_extension {

// True when a request for `uri`, redirected from `redirected_from` (null for none), is a
// request of the document the main frame is loading at `page_uri`.
bool is_main_frame_document_request(const char* uri, const char* redirected_from,
                                    const char* page_uri);

// The client must outlive the page.
void guard_main_frame(WebKitWebPage* page, VerdictClient* verdicts);

}  // namespace tavelmir::platform::gtk::web_extension
