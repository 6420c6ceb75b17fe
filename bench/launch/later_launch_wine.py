#!/usr/bin/python3
"""Cost of a later launch of the Windows edition under Wine, next to two yardsticks: a program
that does only the hand-off (handoff_only_win32.c: the mutex, the listener window and one
WM_COPYDATA) and a trivial Win32 program that ends at once.

The program and the WebView2 loader double are copied into a folder of their own; the first
instance is started there and, once its listener window exists, N later launches with a
tavelmir link are timed from start to exit, then N runs of each yardstick (compiled here with
mingw-w64). Prints medians, extremes, the ratios and the load average.

Run (Wine prefix, display and Wine's own processes as tests/win/run-under-wine.sh sets them up):
  later_launch_wine.py --exe tavelmir-desktop.exe --double tavelmir_webview2_double.dll \\
      --out DIR [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
LISTENER = "app.tavelmir.desktop-siw"


def timed_runs(command, runs, env):
    took = []
    for _ in range(runs):
        started = time.monotonic()
        result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=60)
        took.append(time.monotonic() - started)
        if result.returncode != 0:
            raise AssertionError(f"{command} ended with {result.returncode}")
    return took


def summary(name, values):
    ms = [v * 1000 for v in values]
    return f"{name}: median {statistics.median(ms):.0f} ms, min {min(ms):.0f}, max {max(ms):.0f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, type=Path)
    parser.add_argument("--double", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()

    args.out.mkdir(parents=True, exist_ok=True)
    trivial = args.out / "trivial_win32.exe"
    handoff = args.out / "handoff_only_win32.exe"
    for exe in (trivial, handoff):
        subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-Wall", "-Wextra", "-Werror",
                        "-mwindows", "-o", str(exe), str(HERE / (exe.stem + ".c"))], check=True)
    program = args.out / "tavelmir-desktop.exe"
    shutil.copy2(args.exe, program)
    shutil.copy2(args.double, args.out / "WebView2Loader.dll")

    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    env["TAVELMIR_WEBVIEW2_DOUBLE_LOG"] = str(args.out / "webview2.log")
    first = subprocess.Popen(["wine", str(program)], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(10)  # the first instance's window and listener
        if first.poll() is not None:
            raise AssertionError(f"the first instance ended with {first.returncode}")
        timed_runs(["wine", str(trivial)], 2, env)  # warm Wine's caches
        later = timed_runs(["wine", str(program), "tavelmir://open/story?id=7"], args.runs, env)
        only = timed_runs(["wine", str(handoff)], args.runs, env)
        plain = timed_runs(["wine", str(trivial)], args.runs, env)
        print(summary("later launch", later))
        print(summary("hand-off only program", only))
        print(summary("trivial Win32 program", plain))
        print(f"ratio of medians to the hand-off only program: "
              f"{statistics.median(later) / statistics.median(only):.2f}")
        print(f"ratio of medians to the trivial program: "
              f"{statistics.median(later) / statistics.median(plain):.2f}")
        print("load:", Path("/proc/loadavg").read_text().strip())
    finally:
        os.killpg(first.pid, 15)
        first.wait(timeout=30)


if __name__ == "__main__":
    main()
