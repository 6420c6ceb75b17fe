// What a window does when the process that renders its page ends unexpectedly (out of
// memory, a driver fault, killed): it loads the service page again, and when that keeps
// happening, shows a plain page of its own with a link back, instead of a blank view.
// Both back ends ask this; only they know when the page has crashed.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <variant>

#include "config/app_context.h"
#include "config/window_declaration.h"

namespace tavelmir::platform {

// This many crashes within the period end the reloading.
inline constexpr int PAGE_CRASH_LIMIT = 3;
inline constexpr std::chrono::seconds PAGE_CRASH_PERIOD{60};

struct ReloadPage {
  std::string url;
  friend bool operator==(const ReloadPage&, const ReloadPage&) = default;
};
struct ShowCrashPage {
  std::string html;
  friend bool operator==(const ShowCrashPage&, const ShowCrashPage&) = default;
};
using PageRecovery = std::variant<ReloadPage, ShowCrashPage>;

class PageCrashes {
 public:
  // For a window of the application: the service's pages are those of the origin of its
  // front end, and the window's start URL is the fallback.
  static PageCrashes of_window(const config::AppContext& context,
                               const config::WindowDeclaration& declaration);

  // `service_origin` ("https://host[:port]"): the origin whose pages are loaded again;
  // `start_url`: what is loaded when the crashed page was not one of them.
  PageCrashes(std::string service_origin, std::string start_url)
      : service_origin_(std::move(service_origin)), start_url_(std::move(start_url)) {}

  // The page at `current_url` crashed at `now`.
  PageRecovery on_crash(std::string_view current_url, std::chrono::steady_clock::time_point now);

 private:
  std::string service_origin_;
  std::string start_url_;
  std::deque<std::chrono::steady_clock::time_point> recent_;
};

// The shell's own page for a page that keeps crashing: plain HTML, nothing loaded with
// it, and one link, to `service_url`.
std::string crash_page_html(std::string_view service_url);

}  // namespace tavelmir::platform
