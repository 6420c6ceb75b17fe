#include "platform/page/download_limiter.h"

namespace tavelmir::platform {

bool DownloadLimiter::admit(std::optional<Clock::time_point> last_act) {
  if (admitted_any_ && used_act_ == last_act) return false;
  admitted_any_ = true;
  used_act_ = last_act;
  return true;
}

}  // namespace tavelmir::platform
