// Writing the window-state file: the records as pretty-printed JSON.
#pragma once

#include <string>

#include "services/window_state.h"

namespace tavelmir::services {

// One object of records by label, two spaces of indentation per level, each record's ten
// keys in the order of GeometryRecord, no line break after the closing brace; "{}" when
// there is no record.
std::string serialize_window_states(const GeometryMap& records);

}  // namespace tavelmir::services
