// What a frame inside a page (an iframe, not the main frame) may load. The main frame's
// navigations go to the window's navigation hook; a frame's never do, and nothing a frame
// asks for is handed to the system's default handler.
#pragma once

#include "url/url.h"

namespace tavelmir::platform {

// True for "http", "https", "about", "data" and "blob": such a frame loads under the
// engine's own rules (a payment form, a video, a captcha of another host). A frame
// navigating to any other scheme (mailto, tel, file, the shell's own tavelmir, or a
// scheme some program registered) is cancelled.
inline bool frame_may_load(const url::Url& url) {
  const std::string_view scheme = url.scheme();
  return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" ||
         scheme == "blob";
}

}  // namespace tavelmir::platform
