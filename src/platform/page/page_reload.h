// What a reload the user asks for does to a window's page. A page that answers is reloaded
// by the engine. A page whose web process has stopped answering (an endless script) would
// never act on that, so its process is ended and the page loaded anew. Either way it is the
// user's choice, not a crash: nothing here touches the crashed page's count
// (platform/page/page_crashes.h), and the back ends do not report the ended process as one.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

namespace tavelmir::platform {

struct ReloadInPlace {
  bool bypass_cache = false;
  friend bool operator==(const ReloadInPlace&, const ReloadInPlace&) = default;
};
// End the page's web process, then load `url`.
struct RestartAndLoad {
  std::string url;
  friend bool operator==(const RestartAndLoad&, const RestartAndLoad&) = default;
};
using ReloadStep = std::variant<ReloadInPlace, RestartAndLoad>;

// `current_url`: the page's URL, empty when none has been committed; `start_url`: the
// window's start page, loaded when the stuck page has no URL of its own.
ReloadStep plan_reload(bool bypass_cache, bool page_responsive, std::string_view current_url,
                       std::string_view start_url);

// How long one report of an unresponsive page holds. WebView2 repeats its report every few
// seconds while the page stays stuck and says nothing when it answers again.
inline constexpr std::chrono::seconds UNRESPONSIVE_REPORT_LIFETIME{15};

}  // namespace tavelmir::platform
