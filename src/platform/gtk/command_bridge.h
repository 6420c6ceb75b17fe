// The web view's side of the command bridge: answers the requests the web process
// extension relays (web_extension/command_relay.h) with the window's command callback.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/backend.h"

namespace tavelmir::platform::gtk {

// Connects with `callbacks` as the handler's data: disconnect with
// g_signal_handlers_disconnect_by_data(web_view, callbacks). The callbacks must outlive
// the connection.
void connect_command_bridge(WebKitWebView* web_view, const NativeWindowCallbacks* callbacks);

// The reply to one relayed request: the document's URL as the extension sent it and the
// request's text. A URL that does not parse is no page of the shell.
CommandReply answer_relayed_command(const NativeWindowCallbacks& callbacks, const char* page,
                                    const char* request);

}  // namespace tavelmir::platform::gtk
