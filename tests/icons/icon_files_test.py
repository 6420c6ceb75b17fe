#!/usr/bin/python3
"""The kept icon files are renderings of icons/icon.svg, in the formats the builds expect.

Run: icon_files_test.py --icons DIR [unittest arguments]
A failure after a change of icon.svg usually means: run icons/render.py and commit its output.
"""
import argparse
import struct
import subprocess
import sys
import unittest
from pathlib import Path

ICONS = None
BACKGROUND = bytes([0x0D, 0x0E, 0x16])
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_FILES = {16: "16x16.png", 22: "22x22.png", 24: "24x24.png", 32: "32x32.png",
             48: "48x48.png", 64: "64x64.png", 128: "128x128.png", 256: "128x128@2x.png",
             512: "512x512.png"}
ICO_ORDER = [32, 16, 24, 48, 64, 256]
ICNS_ELEMENTS = [("icp4", 16), ("icp5", 32), ("ic11", 32), ("icp6", 64), ("ic12", 64),
                 ("ic07", 128), ("ic08", 256), ("ic13", 256), ("ic09", 512), ("ic14", 512)]


def png_chunks(data):
    """(type, payload) of every chunk; fails on a broken structure."""
    if not data.startswith(PNG_SIGNATURE):
        raise AssertionError("no PNG signature")
    chunks, at = [], len(PNG_SIGNATURE)
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.append((kind.decode("ascii"), data[at + 8:at + 8 + length]))
        at += 12 + length
    if at != len(data) or not chunks or chunks[-1][0] != "IEND":
        raise AssertionError("the PNG does not end with its IEND chunk")
    return chunks


def decode_rgba(png_bytes):
    """8-bit RGBA pixels of a PNG, decoded by ImageMagick."""
    return subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=png_bytes,
                          check=True, capture_output=True, timeout=60).stdout


def render_source(size):
    return subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size),
                           str(ICONS / "icon.svg")],
                          check=True, capture_output=True, timeout=60).stdout


def corners(rgba, size):
    at = [0, size - 1, size * (size - 1), size * size - 1]
    return [rgba[i * 4:i * 4 + 4] for i in at]


class PngFilesTest(unittest.TestCase):
    def test_each_png_is_an_8_bit_rgba_image_of_its_size(self):
        for size, name in PNG_FILES.items():
            with self.subTest(name):
                chunks = png_chunks((ICONS / name).read_bytes())
                self.assertEqual(chunks[0][0], "IHDR")
                width, height, depth, colour, _, _, interlace = struct.unpack(
                    ">IIBBBBB", chunks[0][1])
                self.assertEqual((width, height), (size, size))
                self.assertEqual((depth, colour, interlace), (8, 6, 0))
                # No gamma, colour profile or text: the pixels mean what they say everywhere.
                self.assertEqual({kind for kind, _ in chunks}, {"IHDR", "IDAT", "IEND"})

    def test_each_png_is_the_source_rendered_at_its_size(self):
        for size, name in PNG_FILES.items():
            with self.subTest(name):
                kept = decode_rgba((ICONS / name).read_bytes())
                fresh = decode_rgba(render_source(size))
                self.assertEqual(len(kept), size * size * 4)
                if kept != fresh:
                    first = next(i for i in range(len(kept)) if kept[i] != fresh[i]) // 4
                    self.fail(f"{name} differs from icon.svg first at pixel "
                              f"({first % size}, {first // size}): run icons/render.py")

    def test_every_pixel_is_opaque_and_the_corners_are_the_background(self):
        for size, name in PNG_FILES.items():
            with self.subTest(name):
                rgba = decode_rgba((ICONS / name).read_bytes())
                self.assertEqual(set(rgba[3::4]), {0xFF})
                self.assertEqual(corners(rgba, size), [BACKGROUND + b"\xff"] * 4)
                middle = (size // 2 * size + size // 2) * 4
                self.assertNotEqual(rgba[middle:middle + 3], BACKGROUND,
                                    "the picture is drawn over the background")


class ContainerFilesTest(unittest.TestCase):
    def test_the_ico_holds_the_six_pngs_in_order(self):
        data = (ICONS / "icon.ico").read_bytes()
        self.assertEqual(struct.unpack("<HHH", data[:6]), (0, 1, len(ICO_ORDER)))
        for index, size in enumerate(ICO_ORDER):
            with self.subTest(size=size):
                (width, height, colours, reserved, planes, bits, length,
                 offset) = struct.unpack("<BBBBHHII", data[6 + 16 * index:22 + 16 * index])
                self.assertEqual((width, height), (size % 256, size % 256))
                self.assertEqual((colours, reserved, planes, bits), (0, 0, 1, 32))
                self.assertEqual(data[offset:offset + length],
                                 (ICONS / PNG_FILES[size]).read_bytes())

    def test_the_icns_holds_a_png_for_each_size(self):
        data = (ICONS / "icon.icns").read_bytes()
        self.assertEqual(data[:4], b"icns")
        self.assertEqual(struct.unpack(">I", data[4:8])[0], len(data))
        elements, at = [], 8
        while at < len(data):
            kind, length = struct.unpack(">4sI", data[at:at + 8])
            self.assertGreater(length, 8)
            elements.append((kind.decode("ascii"), data[at + 8:at + length]))
            at += length
        self.assertEqual(at, len(data))
        self.assertEqual([kind for kind, _ in elements], [kind for kind, _ in ICNS_ELEMENTS])
        for (kind, payload), (_, size) in zip(elements, ICNS_ELEMENTS):
            with self.subTest(kind):
                self.assertEqual(payload, (ICONS / PNG_FILES[size]).read_bytes())


def main():
    global ICONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--icons", required=True, type=Path)
    args, rest = parser.parse_known_args()
    ICONS = args.icons
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
