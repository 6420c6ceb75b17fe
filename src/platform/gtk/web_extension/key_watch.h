// Tells the web view when a reload key reached a document of its page, before any of the
// page's own handlers ran: the shell then knows that the web process took the key, and
// that a later report of an unresponsive page is no reason to end a page that may be
// working on it (a page with its own F5 or Ctrl+R).
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace tavelmir::platform::gtk::web_extension {

// Watches every document of every page of the process, from the document's start.
void watch_reload_keys(WebKitWebExtension* extension);

}  // namespace tavelmir::platform::gtk::web_extension
