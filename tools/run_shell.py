#!/usr/bin/python3
"""Starts a built shell for scripts/run.

With a display the shell runs in the foreground until it is closed. Without one it runs on a
private Xvfb display with openbox, a screenshot is taken once the page has loaded (or after a
bounded wait), its path is printed and the shell is closed again. With --demo the local
demo service serves demo/index.html over HTTPS on port 47443 while the shell runs.
"""
import argparse
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import local_session

ROOT = local_session.HERE.parent


def crop_to_frame(display, window, shot):
    """Cuts the window with its frame out of a screenshot of the whole screen."""
    x, y, width, height = local_session.client_geometry(display, window)
    extents = display.run("xprop", "-id", window, "_NET_FRAME_EXTENTS", check=False)
    left = right = top = bottom = 0
    if "=" in extents:
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
    geometry = f"{width + left + right}x{height + top + bottom}+{x - left}+{y - top}"
    subprocess.run(["convert", str(shot), "-crop", geometry, "+repage", str(shot)],
                   check=True, timeout=60)


def client_spread(display, window, shot):
    """How much the client area's pixels vary: 0 while only the background shows."""
    x, y, width, height = local_session.client_geometry(display, window)
    out = subprocess.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}",
                          "-format", "%[fx:standard_deviation]", "info:"],
                         capture_output=True, text=True, timeout=60, check=True).stdout
    return round(float(out.strip() or 0), 6)


def wait_for_paint(display, window, shot, limit):
    """Screenshots until the page has painted and the picture holds still, within limit."""
    deadline = time.monotonic() + limit
    previous = None
    while True:
        display.screenshot(shot)
        spread = client_spread(display, window, shot)
        if spread > 0 and spread == previous:
            return True
        if time.monotonic() >= deadline:
            return False
        previous = spread
        time.sleep(0.5)


def run_headless(args, scratch):
    display = local_session.XDisplay(1920, 1080).start()
    shell = None
    try:
        home_env = {key: value for key, value in os.environ.items()
                    if key == "HOME" or key.startswith("XDG_")}
        if args.fresh_profile:
            home_env = local_session.fresh_home(scratch / "home")
        shell = local_session.Shell(args.shell, display, home_env, scratch, args.shell_args).start()
        window = shell.wait_for_window(timeout=60)
        shot = Path(args.screenshot or args.screenshot_default).resolve()
        shot.parent.mkdir(parents=True, exist_ok=True)
        if not wait_for_paint(display, window, shot, args.wait):
            print(f"run: the page did not paint within {args.wait} s", file=sys.stderr)
        crop_to_frame(display, window, shot)
        print(f"run: screenshot of the shell: {shot}")
        display.run("wmctrl", "-i", "-c", hex(int(window)), check=False)
        status = shell.wait(timeout=30)
        print(f"run: the shell ended with status {status}")
        return status
    finally:
        if shell:
            shell.stop()
        display.stop()


def run_on_display(args):
    return subprocess.run([args.shell, *args.shell_args]).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--shell", required=True, help="the tavelmir-desktop executable")
    parser.add_argument("--demo-cert-dir", help="start the demo service with this certificate")
    parser.add_argument("--screenshot", help="where the screenshot goes (no display only)")
    parser.add_argument("--screenshot-default", default=str(ROOT / "build" / "screenshot.png"),
                        help="where it goes when --screenshot is not given")
    parser.add_argument("--wait", type=float, default=20.0,
                        help="at most this many seconds for the page to paint (no display)")
    parser.add_argument("--fresh-profile", action="store_true",
                        help="run without a display in a temporary home")
    parser.add_argument("shell_args", nargs="*", help="arguments for the shell (after --)")
    args = parser.parse_args()
    # A terminated runner still stops the service and the shell it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))

    scratch = local_session.Scratch()
    service = None
    try:
        if args.demo_cert_dir:
            service = local_session.LocalService(args.demo_cert_dir, scratch.path / "requests.log",
                                                ROOT / "demo" / "index.html").start()
            print(f"run: demo service at https://localhost:{local_session.SERVICE_PORT}/")
        if os.environ.get("DISPLAY"):
            return run_on_display(args)
        return run_headless(args, scratch.path)
    finally:
        if service:
            service.stop()
        scratch.remove()


if __name__ == "__main__":
    sys.exit(main())
