#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: the window's _NET_WM_ICON is the kept
32 x 32 icon, pixel for pixel.

Run: window_icon_e2e.py --shell PATH --cert-dir DIR --icons DIR [unittest arguments]
"""
import re
import subprocess
from pathlib import Path

import harness


def png_as_argb(path):
    """The PNG's pixels as the 32-bit ARGB numbers of _NET_WM_ICON, decoded by ImageMagick."""
    rgba = subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], check=True,
                          capture_output=True, timeout=60).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


class WindowIconTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_window_icon_"

    def test_is_the_32_by_32_png(self):
        """_NET_WM_ICON holds the kept 32 x 32 PNG and nothing else."""
        self.start_session(record_urls=False)
        window = self.launch().wait_for_window()

        out = self.display.run("xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
        self.assertIn("=", out, "the window has an icon")
        values = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])]
        expected = png_as_argb(Path(self.options.icons) / "32x32.png")
        self.assertEqual(len(expected), 32 * 32)
        self.assertEqual(values[:2], [32, 32])
        self.assertEqual(len(values), 2 + len(expected), "exactly one image, of 32 x 32")
        pixels = values[2:]
        for index, (shown, kept) in enumerate(zip(pixels, expected)):
            self.assertEqual(f"{shown:08X}", f"{kept:08X}",
                             f"pixel ({index % 32}, {index // 32})")


if __name__ == "__main__":
    harness.main("--icons")
