#!/usr/bin/python3
"""Cost of a later launch on Linux: N launches with a tavelmir link against one running
instance under Xvfb + openbox, each timed from its start to its exit, and to the request of
the routed page by the running instance. Prints medians, extremes and the load average.

Run: later_launch.py --shell PATH --cert-dir DIR [--runs N] [--no-display]
The shell must be built for https://localhost:47443 with DIR/cert.pem trusted (as the
end-to-end tests build it); a Release build gives the figures that matter.
With --no-display the later launches get neither DISPLAY nor WAYLAND_DISPLAY.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import local_session  # noqa: E402

# The page the end-to-end tests serve: it loads nothing from elsewhere.
PAGE = Path(__file__).resolve().parents[2] / "tests" / "e2e" / "test_page.html"

# Test runs of other build folders may hold the service's fixed port for a while.
local_session.PORT_WAIT = 1800


def routed_request_time(log_path, line_prefix, deadline):
    """The monotonic time at which the service logged the request, polled finely."""
    while time.monotonic() < deadline:
        if log_path.exists() and any(line.startswith(line_prefix)
                                     for line in log_path.read_text().splitlines()):
            return time.monotonic()
        time.sleep(0.0005)
    raise local_session.Timeout(f"no request {line_prefix!r}")


def summary(name, values):
    ms = [v * 1000 for v in values]
    return (f"{name}: median {statistics.median(ms):.1f} ms, min {min(ms):.1f}, "
            f"max {max(ms):.1f} (n={len(ms)})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--no-display", action="store_true")
    args = parser.parse_args()

    scratch = local_session.Scratch()
    display = service = first = None
    try:
        display = local_session.XDisplay().start()
        log_path = scratch.path / "requests.log"
        service = local_session.LocalService(args.cert_dir, log_path, PAGE).start()
        home_env = local_session.fresh_home(scratch.path / "home")
        out = scratch.path / "first"
        out.mkdir()
        first = local_session.Shell(args.shell, display, home_env, out).start()
        first.wait_for_window(60)
        service.wait_for_request("GET /report?event=load", 60)
        socket_path = Path(home_env["XDG_RUNTIME_DIR"]) / "app.tavelmir.desktop.sock"
        local_session.wait_for(socket_path.exists, 10, "the hand-off socket")
        time.sleep(1.0)  # the first instance settles

        env = local_session.session_env(None if args.no_display else display, home_env)
        env.pop("WAYLAND_DISPLAY", None)
        exits, routed = [], []
        for run in range(1, args.runs + 1):
            story = 1000 + run
            started = time.monotonic()
            later = subprocess.Popen([args.shell, f"tavelmir://open/story?id={story}"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            _, errors = later.communicate(timeout=30)
            ended = time.monotonic()
            if later.returncode != 0:
                raise AssertionError(f"launch {run} ended with {later.returncode}: {errors}")
            requested = routed_request_time(log_path, f"GET /story/{story} ", started + 30)
            exits.append(ended - started)
            routed.append(requested - started)
            time.sleep(0.3)  # the page settles before the next launch

        print(f"shell: {args.shell}")
        print(f"later launches {'without' if args.no_display else 'with'} a display")
        print(summary("exit", exits))
        print(summary("routed page requested", routed))
        print("load:", Path("/proc/loadavg").read_text().strip())
    finally:
        if first:
            first.stop()
        if service:
            service.stop()
        if display:
            display.stop()
        scratch.remove()


if __name__ == "__main__":
    main()
