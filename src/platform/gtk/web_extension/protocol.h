// What the shell's web process extension and the GTK back end agree on.
#pragma once

#include <cstddef>

namespace tavelmir::platform::gtk::extension_protocol {

// The file name of the module, in the folder the back end gives WebKit.
inline constexpr const char* MODULE_FILE = "libtavelmir-web-extension.so";

// A page's command bridge request, from the extension to the web view: a user message of
// this name with "(ss)", the URL of the document that sent it (the engine's, never the
// page's word) and the request's text. The reply carries "(bs)": success, and the JSON
// value of a success or the text of a failure.
inline constexpr const char* BRIDGE_MESSAGE = "tavelmir.command";
inline constexpr const char* BRIDGE_MESSAGE_TYPE = "(ss)";
inline constexpr const char* BRIDGE_REPLY = "tavelmir.command-reply";
inline constexpr const char* BRIDGE_REPLY_TYPE = "(bs)";

// A reload key (F5, Ctrl+R) reached a document of the page before the page's own handlers:
// a user message of this name with no parameters and no reply, from the extension to the
// web view.
inline constexpr const char* RELOAD_KEY_REACHED_PAGE = "tavelmir.reload-key-reached-page";

// A request longer than this never leaves the page's process (the back end refuses longer
// ones too), and a page has at most this many requests waiting for their replies.
inline constexpr std::size_t MAX_REQUEST_BYTES = 1024 * 1024;
inline constexpr std::size_t MAX_WAITING_REQUESTS = 1000;

// The failure texts the extension answers itself.
inline constexpr const char* INVALID_REQUEST_TEXT = "invalid command request";
inline constexpr const char* TOO_MANY_REQUESTS_TEXT = "too many command requests at once";
inline constexpr const char* NO_ANSWER_TEXT = "the shell did not answer";

}  // namespace tavelmir::platform::gtk::extension_protocol
