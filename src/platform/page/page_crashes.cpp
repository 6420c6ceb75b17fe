#include "platform/page/page_crashes.h"

#include "platform/page/html_text.h"
#include "url/url.h"

namespace tavelmir::platform {

PageCrashes PageCrashes::of_window(const config::AppContext& context,
                                   const config::WindowDeclaration& declaration) {
  return PageCrashes(context.config.frontend_dist.origin(),
                     std::string(declaration.start_url.href()));
}

PageRecovery PageCrashes::on_crash(std::string_view current_url,
                                   std::chrono::steady_clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= PAGE_CRASH_PERIOD) recent_.pop_front();
  recent_.push_back(now);
  if (recent_.size() >= static_cast<std::size_t>(PAGE_CRASH_LIMIT)) {
    return ShowCrashPage{crash_page_html(start_url_)};
  }
  // Only a page of the service is loaded again; anything else (a sign-in page of another
  // host, the shell's own page) gives way to the start page.
  const auto current = url::parse(current_url);
  if (current && current->origin() == service_origin_) return ReloadPage{std::string(current_url)};
  return ReloadPage{start_url_};
}

std::string crash_page_html(std::string_view service_url) {
  return "<!DOCTYPE html>\n"
         "<html lang=\"" +
         std::string(OWN_PAGE_LANGUAGE) + "\"><head>" + std::string(OWN_PAGE_META) +
         "<title>Tavelmir</title>\n"
         "<style>\n" +
         std::string(OWN_PAGE_STYLE) +
         "</style></head>\n"
         "<body><main>\n"
         "<h1>Tavelmir stopped working</h1>\n"
         "<p>The page ended unexpectedly several times in a row.</p>\n"
         "<a id=\"reload\" href=\"" +
         html_escaped(service_url) +
         "\">Open Tavelmir again</a>\n"
         "</main></body></html>\n";
}

}  // namespace tavelmir::platform
