// GTK measures windows in logical (application) pixels; the window shell speaks physical
// pixels. A GDK scale factor is a whole number, so logical -> physical is exact and
// physical -> logical rounds to the nearest logical pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavelmir::platform::gtk {

inline std::int32_t to_physical(int logical, int scale) { return logical * std::max(scale, 1); }

inline std::uint32_t to_physical_length(int logical, int scale) {
  return static_cast<std::uint32_t>(std::max(logical, 0)) *
         static_cast<std::uint32_t>(std::max(scale, 1));
}

inline int to_logical(std::int32_t physical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(physical) / std::max(scale, 1)));
}

// Lengths never round to zero: GTK refuses a zero-sized window.
inline int to_logical_length(std::uint32_t physical, int scale) {
  const double logical = std::round(static_cast<double>(physical) / std::max(scale, 1));
  return static_cast<int>(std::clamp(logical, 1.0, 1.0e6));
}

}  // namespace tavelmir::platform::gtk
