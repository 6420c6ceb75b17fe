#!/usr/bin/python3
"""Renders every icon file of the build from icon.svg; run it after changing the picture.

Writes, beside this script:
  NxN.png          the picture at each size of the Linux hicolor theme (128x128@2x.png is the
                   256 px image); 8-bit RGBA PNGs without ancillary chunks
  icon.ico         the Windows icon group: 32, 16, 24, 48, 64 and 256 px, each a stored PNG
  icon.icns        the macOS icon family, each entry a stored PNG
and src/config/default_window_icon.cpp, the decoded pixels of 32x32.png as constant data.

Needs rsvg-convert (librsvg2-bin), convert (imagemagick), icotool (icoutils) and clang-format.
The icon_files test renders the picture again and fails when a kept file no longer matches.
"""
import struct
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE / "icon.svg"
WINDOW_ICON_SOURCE = HERE.parent / "src" / "config" / "default_window_icon.cpp"

# Pixel size -> file name.
PNG_FILES = {
    16: "16x16.png",
    22: "22x22.png",
    24: "24x24.png",
    32: "32x32.png",
    48: "48x48.png",
    64: "64x64.png",
    128: "128x128.png",
    256: "128x128@2x.png",
    512: "512x512.png",
}
# The Windows icon group, in the order of its directory.
ICO_SIZES = [32, 16, 24, 48, 64, 256]
# macOS icon family: element type -> pixel size (PNG payloads; the @2x types repeat sizes).
ICNS_TYPES = [("icp4", 16), ("icp5", 32), ("ic11", 32), ("icp6", 64), ("ic12", 64),
              ("ic07", 128), ("ic08", 256), ("ic13", 256), ("ic09", 512), ("ic14", 512)]
WINDOW_ICON_SIZE = 32


def render_png(size):
    """The picture at size x size as the bytes of an 8-bit RGBA PNG (colour type 6)."""
    rendered = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), str(SOURCE)],
                              check=True, capture_output=True).stdout
    # rsvg-convert writes RGB for an opaque picture; Windows wants RGBA PNGs in an icon.
    return subprocess.run(["convert", "png:-", "-strip", "PNG32:-"], input=rendered, check=True,
                          capture_output=True).stdout


def decode_rgba(path):
    return subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout


def write_icns(path):
    elements = b""
    for kind, size in ICNS_TYPES:
        data = (HERE / PNG_FILES[size]).read_bytes()
        elements += kind.encode("ascii") + struct.pack(">I", 8 + len(data)) + data
    path.write_bytes(b"icns" + struct.pack(">I", 8 + len(elements)) + elements)


def write_window_icon_source(rgba):
    lines = []
    for start in range(0, len(rgba), 12):
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in rgba[start:start + 12]) + ",")
    text = f"""\
// Written by icons/render.py from icons/32x32.png: that PNG's pixels, decoded. Do not edit;
// run icons/render.py after changing icons/icon.svg (a test compares the two byte for byte).
#include "config/default_window_icon.h"

#include <array>
#include <cstdint>

namespace tavelmir::config {{
namespace {{

constexpr std::uint32_t SIDE = DEFAULT_WINDOW_ICON_SIDE;

// Rows top to bottom, pixels left to right, red, green, blue, alpha.
constexpr std::array<std::uint8_t, SIDE * SIDE * 4> ICON_PIXELS{{
{chr(10).join(lines)}
}};

}}  // namespace

RgbaImage default_window_icon() {{ return RgbaImage{{ICON_PIXELS, SIDE, SIDE}}; }}

}}  // namespace tavelmir::config
"""
    WINDOW_ICON_SOURCE.write_text(text)
    subprocess.run(["clang-format", "-i", str(WINDOW_ICON_SOURCE)], check=True,
                   cwd=HERE.parent)


def main():
    for size, name in PNG_FILES.items():
        (HERE / name).write_bytes(render_png(size))
    subprocess.run(["icotool", "--create", "--output", str(HERE / "icon.ico")]
                   + [f"--raw={HERE / PNG_FILES[size]}" for size in ICO_SIZES], check=True)
    write_icns(HERE / "icon.icns")
    rgba = decode_rgba(HERE / PNG_FILES[WINDOW_ICON_SIZE])
    if len(rgba) != WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4:
        sys.exit(f"decoding {PNG_FILES[WINDOW_ICON_SIZE]} gave {len(rgba)} bytes")
    write_window_icon_source(rgba)
    return 0


if __name__ == "__main__":
    sys.exit(main())
