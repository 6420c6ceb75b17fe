#include "platform/win32/window_icon.h"

#include <cstdint>
#include <vector>

namespace tavelmir::platform::win32 {

util::UniqueIcon create_icon(const config::RgbaImage& image) {
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (pixels == 0 || image.width > 1024 || image.height > 1024 || image.rgba.size() != pixels * 4) {
    return {};
  }

  // A top-down 32-bit DIB: the pixel order of the image, with the alpha channel kept.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = static_cast<LONG>(image.width);
  header.bV5Height = -static_cast<LONG>(image.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;

  void* bits = nullptr;
  const util::UniqueGdiObject<HBITMAP> color(
      CreateDIBSection(util::ScreenDc().get(), reinterpret_cast<const BITMAPINFO*>(&header),
                       DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!color || bits == nullptr) return {};
  // RGBA bytes to the BGRA order of a Windows DIB.
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::uint64_t i = 0; i < pixels; ++i) {
    out[i * 4 + 0] = image.rgba[i * 4 + 2];
    out[i * 4 + 1] = image.rgba[i * 4 + 1];
    out[i * 4 + 2] = image.rgba[i * 4 + 0];
    out[i * 4 + 3] = image.rgba[i * 4 + 3];
  }
  // With an alpha channel the mask is not used for drawing, but it must exist. Rows of a
  // monochrome bitmap are padded to 16 bits.
  const std::vector<std::uint8_t> mask_bits(((image.width + 15) / 16) * 2 * image.height, 0);
  const util::UniqueGdiObject<HBITMAP> mask(CreateBitmap(
      static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, mask_bits.data()));
  if (!mask) return {};

  // The icon gets copies of both bitmaps.
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = color.get();
  return util::UniqueIcon(CreateIconIndirect(&info));
}

}  // namespace tavelmir::platform::win32
