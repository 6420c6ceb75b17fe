#include "platform/page_prints.h"

namespace tavelmir::platform {

bool PagePrints::admit(Clock::time_point now) {
  if (dialog_open_) return false;
  if (last_input_ && now >= *last_input_ && now - *last_input_ < INPUT_LIFETIME) {
    last_input_.reset();
    return true;
  }
  if (unprompted_answered_) return false;
  unprompted_answered_ = true;
  return true;
}

}  // namespace tavelmir::platform
