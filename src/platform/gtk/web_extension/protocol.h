// What the shell's web process extension and the GTK back end say to each other.
//
// The extension runs in every web process of the shell's web views. It asks the back end,
// for each request of the main frame's document, whether the navigation hook allows it,
// and relays the page's bridge requests with the URL of the document that sent them.
#pragma once

#include <cstdint>

namespace tavelmir::platform::gtk::extension_protocol {

// The file name of the module, in the folder the back end gives WebKit.
inline constexpr const char* MODULE_FILE = "libtavelmir-web-extension.so";

// The initialisation data the back end hands every web process: "(s)", the path of the
// socket on which it answers the extension's questions about main-frame navigations.
inline constexpr const char* INIT_DATA_TYPE = "(s)";

// A question: the byte count of a URL (4 bytes, little endian), then the URL. The answer
// is one byte. A URL longer than MAX_QUESTION_BYTES is refused without asking.
inline constexpr std::uint32_t MAX_QUESTION_BYTES = 4 * 1024 * 1024;
inline constexpr unsigned char ANSWER_ALLOW = 'y';
inline constexpr unsigned char ANSWER_REFUSE = 'n';
// How long the extension waits for an answer before it refuses the navigation itself.
inline constexpr int ANSWER_TIMEOUT_MS = 10'000;

// Where the extension sends a refused main-frame request instead: WebKit has no handler
// for the scheme, so the provisional load fails and the page that was shown stays. The
// back end keeps WebKit from showing its error page for this URL.
inline constexpr const char* REFUSED_URI = "tavelmir-refused:";

}  // namespace tavelmir::platform::gtk::extension_protocol
