// Which downloads go ahead without asking the user. Each act of the user in the window (a key
// or button press, as the toolkit delivers it, never an event a page makes) lets the one
// download that starts next go ahead, however long its page takes to make it ("Export":
// a click, a fetch, a Blob, a link clicked by script); so does the window's start, for a page
// that downloads one file by itself. Any other download waits for the user to ask for it, so
// one click vouches for one file and a page looping over downloads gets one.
#pragma once

#include <chrono>
#include <optional>

namespace tavelmir::platform {

class DownloadLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a download starting now may go ahead, given when the user last acted in the
  // window (none before the first act). An admitted download uses that act up.
  bool admit(std::optional<Clock::time_point> last_act);

 private:
  bool admitted_any_ = false;
  std::optional<Clock::time_point> used_act_;  // the act the last admitted download used up
};

}  // namespace tavelmir::platform
