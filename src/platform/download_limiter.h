// How many downloads a page may start by itself. A download the user asked for (a click, a
// key) always goes ahead; one a page starts without a user gesture goes ahead only when no
// other such download went ahead in the last QUIET_PERIOD, so a script in a loop gets one
// file and then nothing for ten seconds, and can never fill the Downloads folder.
#pragma once

#include <chrono>
#include <optional>

namespace tavelmir::platform {

class DownloadLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration QUIET_PERIOD = std::chrono::seconds(10);

  // Whether a download starting at `now` may go ahead; an admitted one without a gesture
  // starts a new quiet period.
  bool admit(bool user_gesture, Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_unprompted_;
};

}  // namespace tavelmir::platform
