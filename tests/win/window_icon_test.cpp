/*
 * Builds icons from small RGBA images, reads their colour bitmaps back through GDI and compares
 * the bytes with the expected BGRA. A failed readback yields an empty vector, which cannot equal
 * the expected pixels, so it fails the test.
 */
#include "platform/win32/window_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "util/handles_win.h"

namespace tavelmir::platform::win32 {
namespace {

// The icon's colour bitmap read back as top-down BGRA rows.
std::vector<std::uint8_t> icon_pixels(HICON icon, int width, int height) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  // GetIconInfo hands out copies of both bitmaps.
  const util::UniqueGdiObject<HBITMAP> color(info.hbmColor);
  // Unused below, but the caller of GetIconInfo must delete the mask too, or each call leaks a
  // bitmap.
  const util::UniqueGdiObject<HBITMAP> mask(info.hbmMask);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = width;
  // A positive height would return the bottom row first.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  const int rows = GetDIBits(util::ScreenDc().get(), color.get(), 0, static_cast<UINT>(height),
                             pixels.data(), &format, DIB_RGB_COLORS);
  if (rows != height) return {};
  return pixels;
}

TEST(CreateIcon, KeepsEveryPixelAndItsAlpha) {
  // Two rows: red, green / blue, half-transparent grey.
  const std::array<std::uint8_t, 16> rgba = {255, 0, 0,   255, 0,  255, 0,  255,
                                             0,   0, 255, 255, 13, 14,  22, 128};
  const config::RgbaImage image{rgba, 2, 2};
  const util::UniqueIcon icon = create_icon(image);
  ASSERT_TRUE(icon);
  // Red and blue swap places while alpha stays unmultiplied: 13, 14, 22, 128 becomes 22, 14, 13,
  // 128, not halved values.
  const std::vector<std::uint8_t> expected_bgra = {0,   0, 255, 255, 0,  255, 0,  255,
                                                   255, 0, 0,   255, 22, 14,  13, 128};
  EXPECT_EQ(icon_pixels(icon.get(), 2, 2), expected_bgra);
}

TEST(CreateIcon, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
  // Three pixels' worth of bytes, where 2 x 2 x 4 needs 16.
  const std::array<std::uint8_t, 12> rgba{};
  EXPECT_FALSE(create_icon(config::RgbaImage{rgba, 2, 2}));
  EXPECT_FALSE(create_icon(config::RgbaImage{}));
}

}  // namespace
}  // namespace tavelmir::platform::win32
