// The shell's own page for a service page that could not be reached: plain HTML of the
// shell's, in the window's colours, with the service's name, why in a user's words, and
// one Retry link. Both back ends show it; each maps its engine's errors to a LoadFailure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavelmir::platform {

// Why a main-frame load failed before any response came.
enum class LoadFailure : std::uint8_t {
  NoNetwork,     // no network at all, or the name did not resolve
  NotAnswering,  // refused, reset, timed out: the service does not answer
  Certificate,   // the TLS connection failed or its certificate is not trusted
  Proxy,         // the proxy server failed
};

// The cause as the page tells the user, one sentence.
std::string_view failure_words(LoadFailure failure);

// The page for `service_name` that failed to load `retry_url` for `failure`. Everything
// inserted is escaped; the page loads nothing and runs no script.
std::string offline_page_html(std::string_view service_name, LoadFailure failure,
                              std::string_view retry_url);

}  // namespace tavelmir::platform
