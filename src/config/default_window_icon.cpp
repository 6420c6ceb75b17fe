#include "config/default_window_icon.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavelmir::config {
namespace {

// A placeholder picture until the product icon is supplied: a dark rounded square with a
// light "T", on the window background colour 0D0E16 outside the rounded corners.
constexpr std::uint32_t SIDE = DEFAULT_WINDOW_ICON_SIDE;
constexpr std::uint32_t CORNER_RADIUS = 6;
constexpr std::array<std::uint8_t, 3> BACKGROUND{0x0D, 0x0E, 0x16};
constexpr std::array<std::uint8_t, 3> SQUARE{0x23, 0x26, 0x3A};
constexpr std::array<std::uint8_t, 3> MARK{0xE9, 0xE4, 0xD4};

constexpr bool outside_rounded_square(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t mx = x < SIDE - 1 - x ? x : SIDE - 1 - x;
  const std::uint32_t my = y < SIDE - 1 - y ? y : SIDE - 1 - y;
  if (mx >= CORNER_RADIUS || my >= CORNER_RADIUS) return false;
  // Pixel centres in half-pixel units against the corner circle.
  const std::int64_t dx = 2 * std::int64_t{mx} + 1 - 2 * std::int64_t{CORNER_RADIUS};
  const std::int64_t dy = 2 * std::int64_t{my} + 1 - 2 * std::int64_t{CORNER_RADIUS};
  return dx * dx + dy * dy > 4 * std::int64_t{CORNER_RADIUS} * CORNER_RADIUS;
}

constexpr bool on_mark(std::uint32_t x, std::uint32_t y) {
  const bool bar = y >= 8 && y < 12 && x >= 8 && x < 24;
  const bool stem = y >= 12 && y < 24 && x >= 14 && x < 18;
  return bar || stem;
}

constexpr std::array<std::uint8_t, SIDE * SIDE * 4> draw_icon() {
  std::array<std::uint8_t, SIDE * SIDE * 4> pixels{};
  for (std::uint32_t y = 0; y < SIDE; ++y) {
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      const auto& colour = outside_rounded_square(x, y) ? BACKGROUND
                           : on_mark(x, y)              ? MARK
                                                        : SQUARE;
      const std::size_t at = (std::size_t{y} * SIDE + x) * 4;
      pixels[at] = colour[0];
      pixels[at + 1] = colour[1];
      pixels[at + 2] = colour[2];
      pixels[at + 3] = 0xFF;
    }
  }
  return pixels;
}

constexpr auto ICON_PIXELS = draw_icon();

}  // namespace

RgbaImage default_window_icon() { return RgbaImage{ICON_PIXELS, SIDE, SIDE}; }

}  // namespace tavelmir::config
