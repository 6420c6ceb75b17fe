#include "platform/download_limiter.h"

namespace tavelmir::platform {

bool DownloadLimiter::admit(bool user_gesture, Clock::time_point now) {
  if (user_gesture) return true;
  if (last_unprompted_ && now - *last_unprompted_ < QUIET_PERIOD) return false;
  last_unprompted_ = now;
  return true;
}

}  // namespace tavelmir::platform
