#include "platform/page/page_reload.h"

namespace tavelmir::platform {

ReloadStep plan_reload(bool bypass_cache, bool page_responsive, std::string_view current_url,
                       std::string_view start_url) {
  if (page_responsive) return ReloadInPlace{bypass_cache};
  // A fresh load of the page's URL in a new process.
  return RestartAndLoad{std::string(current_url.empty() ? start_url : current_url)};
}

}  // namespace tavelmir::platform
