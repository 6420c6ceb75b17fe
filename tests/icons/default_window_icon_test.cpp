// The window icon compiled into the program is the kept 32 x 32 PNG, decoded by libpng.
#include "config/default_window_icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavelmir::config {
namespace {

const std::string ICON_PNG = std::string(TAVELMIR_ICONS_DIR) + "/32x32.png";

struct DecodedPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  png_uint_32 file_format = 0;  // the file's own layout, before any conversion
  std::vector<std::uint8_t> rgba;
};

DecodedPng decode(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  DecodedPng decoded;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    ADD_FAILURE() << path << ": " << image.message;
    return decoded;
  }
  decoded.width = image.width;
  decoded.height = image.height;
  decoded.file_format = image.format;
  image.format = PNG_FORMAT_RGBA;
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << path << ": " << image.message;
    decoded.rgba.clear();
  }
  return decoded;
}

TEST(DefaultWindowIcon, ThePngIsAn8BitRgba32By32Image) {
  const DecodedPng png = decode(ICON_PNG);
  EXPECT_EQ(png.width, DEFAULT_WINDOW_ICON_SIDE);
  EXPECT_EQ(png.height, DEFAULT_WINDOW_ICON_SIDE);
  // Colour type 6 at 8 bits: neither grey, nor a palette, nor 16-bit samples.
  EXPECT_EQ(png.file_format, static_cast<png_uint_32>(PNG_FORMAT_RGBA));
}

TEST(DefaultWindowIcon, IsThePngDecodedByteForByte) {
  const DecodedPng png = decode(ICON_PNG);
  const RgbaImage icon = default_window_icon();
  ASSERT_EQ(png.rgba.size(), 4096u);
  ASSERT_EQ(icon.rgba.size(), png.rgba.size());
  EXPECT_EQ(icon.width, png.width);
  EXPECT_EQ(icon.height, png.height);
  for (std::size_t at = 0; at < png.rgba.size(); ++at) {
    ASSERT_EQ(icon.rgba[at], png.rgba[at]) << "pixel (" << at / 4 % 32 << ", " << at / 4 / 32
                                           << ") channel " << at % 4 << ": run icons/render.py";
  }
}

}  // namespace
}  // namespace tavelmir::config
