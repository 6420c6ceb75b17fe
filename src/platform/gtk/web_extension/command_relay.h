// Relays a page's command bridge requests from the web process to the web view, each with
// the URL of the document that sent it, and settles the page's promise with the reply.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace tavelmir::platform::gtk::web_extension {

// Defines window.__TAVELMIR_IPC__ in every document of every frame of the process's pages.
void relay_commands(WebKitWebExtension* extension);

}  // namespace tavelmir::platform::gtk::web_extension
