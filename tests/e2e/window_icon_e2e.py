#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: the window's _NET_WM_ICON is the kept
32 x 32 icon, pixel for pixel.

Run: window_icon_e2e.py --shell PATH --cert-dir DIR --icons DIR [unittest arguments]
"""
import re
import subprocess
import unittest
from pathlib import Path

import harness

SHELL = None
CERT_DIR = None
ICONS = None


def png_as_argb(path):
    """The PNG's pixels as the 32-bit ARGB numbers of _NET_WM_ICON, decoded by ImageMagick."""
    rgba = subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], check=True,
                          capture_output=True, timeout=60).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


class WindowIconTest(unittest.TestCase):
    def test_net_wm_icon_holds_the_32_by_32_png_and_nothing_else(self):
        scratch = harness.Scratch()
        self.addCleanup(scratch.remove)
        display = harness.XDisplay().start()
        self.addCleanup(display.stop)
        service = harness.TestService(CERT_DIR, scratch.path / "requests.log")
        self.addCleanup(service.stop)
        service.start()
        home = harness.fresh_home(scratch.path / "home")
        shell = harness.Shell(SHELL, display, home, scratch.path)
        self.addCleanup(shell.stop)
        shell.start()
        window = shell.wait_for_window()

        out = display.run("xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
        self.assertIn("=", out, "the window has an icon")
        values = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])]
        expected = png_as_argb(ICONS / "32x32.png")
        self.assertEqual(len(expected), 32 * 32)
        self.assertEqual(values[:2], [32, 32])
        self.assertEqual(len(values), 2 + len(expected), "exactly one image, of 32 x 32")
        pixels = values[2:]
        for index, (shown, kept) in enumerate(zip(pixels, expected)):
            self.assertEqual(f"{shown:08X}", f"{kept:08X}",
                             f"pixel ({index % 32}, {index // 32})")


if __name__ == "__main__":
    ARGS = harness.read_arguments("--icons")
    SHELL, CERT_DIR, ICONS = ARGS.shell, ARGS.cert_dir, Path(ARGS.icons)
    unittest.main()
