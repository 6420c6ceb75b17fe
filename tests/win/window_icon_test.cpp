#include "platform/win32/window_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tavelmir::platform::win32 {
namespace {

// The icon's colour bitmap read back as top-down BGRA rows.
std::vector<std::uint8_t> icon_pixels(HICON icon, int width, int height) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {};
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(),
                             &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (rows != height) return {};
  return pixels;
}

TEST(CreateIcon, KeepsEveryPixelAndItsAlpha) {
  // Two rows: red, green / blue, half-transparent grey.
  const std::array<std::uint8_t, 16> rgba = {255, 0, 0,   255, 0,  255, 0,  255,
                                             0,   0, 255, 255, 13, 14,  22, 128};
  const config::RgbaImage image{rgba, 2, 2};
  HICON icon = create_icon(image);
  ASSERT_NE(icon, nullptr);
  const std::vector<std::uint8_t> expected_bgra = {0,   0, 255, 255, 0,  255, 0,  255,
                                                   255, 0, 0,   255, 22, 14,  13, 128};
  EXPECT_EQ(icon_pixels(icon, 2, 2), expected_bgra);
  DestroyIcon(icon);
}

TEST(CreateIcon, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
  const std::array<std::uint8_t, 12> rgba{};
  EXPECT_EQ(create_icon(config::RgbaImage{rgba, 2, 2}), nullptr);
  EXPECT_EQ(create_icon(config::RgbaImage{}), nullptr);
}

}  // namespace
}  // namespace tavelmir::platform::win32
