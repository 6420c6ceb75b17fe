// Reading the window-state file: a JSON object of records by window label.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "services/window_state.h"
#include "util/result.h"

namespace tavelmir::services {

// A larger file is not read: the shell writes a few hundred bytes per window.
inline constexpr std::size_t MAX_STATE_FILE_BYTES = std::size_t{1} << 20;
// Objects and arrays nested deeper than this fail the file.
inline constexpr std::size_t MAX_STATE_NESTING = 128;

// Every record must hold the ten keys of GeometryRecord once each, with whole numbers that
// fit their fields and JSON booleans; other keys are ignored. Any fault fails the whole text.
Result<GeometryMap> parse_window_states(std::string_view text);

// The records of the file; none at all when it is missing, unreadable, too large or faulty.
GeometryMap load_window_states(const std::filesystem::path& file);

}  // namespace tavelmir::services
