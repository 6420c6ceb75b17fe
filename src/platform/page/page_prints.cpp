#include "platform/page/page_prints.h"

namespace tavelmir::platform {

bool PagePrints::admit(Clock::time_point now, std::optional<Clock::time_point> last_input) {
  if (dialog_open_) return false;
  if (last_input && last_input != used_input_ && now >= *last_input &&
      now - *last_input < INPUT_LIFETIME) {
    used_input_ = last_input;
    return true;
  }
  if (unprompted_answered_) return false;
  unprompted_answered_ = true;
  return true;
}

}  // namespace tavelmir::platform
