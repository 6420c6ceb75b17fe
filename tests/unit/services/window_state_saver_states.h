// The states the crash-safety test's saver writes: state N is large enough (a few hundred
// kilobytes) that a write takes a while, and every record in it tells N.
#pragma once

#include <string>

#include "services/window_state.h"

namespace tavelmir::testing {

inline constexpr int SAVER_LABELS = 500;

inline services::GeometryMap saver_state(long state) {
  services::GeometryMap records;
  for (int i = 0; i < SAVER_LABELS; ++i) {
    services::GeometryRecord record;
    record.width = static_cast<std::uint32_t>(state);
    record.height = static_cast<std::uint32_t>(i);
    record.x = static_cast<std::int32_t>(state);
    record.prev_x = -static_cast<std::int32_t>(state);
    record.maximized = state % 2 == 0;
    records.insert_or_assign("window-" + std::to_string(i), record);
  }
  return records;
}

}  // namespace tavelmir::testing
