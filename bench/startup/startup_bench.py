#!/usr/bin/python3
"""Start-up of the shell side by side with a bare WebKitGTK program (WebKit's default
rendering and the software path) and chromium --app, under Xvfb + openbox against the local
HTTPS service (tools/local_service.py serving page.html). Each run starts every program cold
(a fresh home, a fresh chromium profile), then once more as a returning user (the same home
and profile), and measures from each launch:

  first request  the service sees the page's request
  first paint    the page's report of two animation frames after load (its wall time)
  PSS            the process tree's proportional set size once idle (smaps_rollup)
  idle CPU       in the first --idle-runs runs, the CPU seconds and context switches of the
                 process tree over --idle-seconds on the idle page, after the PSS
  later launch   with the first instance running, a launch with a link: until the later
                 process has ended (exit) and until the service sees the link's page (routed)

and the shell's start-up trace (TAVELMIR_STARTUP_TRACE=1). Prints the median (and extremes)
over the runs, the ratios between the programs and the trace's milestones as medians.
Run: startup_bench.py --shell PATH --bare PATH --cert-dir DIR [--chromium PATH] [--runs N]
     [--idle-runs N] [--idle-seconds S]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import process_tree
import programs
from programs import local_session

HERE = Path(__file__).resolve().parent
SETTLE_SECONDS = 3.0  # after the first paint, before the PSS
TRACE_LINE = re.compile(r"tavelmir startup:\s+([0-9.]+) ms\s+(.+)$")

# Test runs of other build folders may hold the service's fixed port for a while.
local_session.PORT_WAIT = 1800


def trace_milestones(log_text):
    """{milestone: ms} of the start-up trace's lines in a program's output (the first of
    each milestone)."""
    marks = {}
    for line in log_text.splitlines():
        found = TRACE_LINE.search(line)
        if found:
            marks.setdefault(found.group(2).strip(), float(found.group(1)))
    return marks


def launch(program, env, profile, out):
    url = programs.ORIGIN + "/"
    return subprocess.Popen(program.launch_command(profile, url), env=env, stdout=out,
                            stderr=subprocess.STDOUT, start_new_session=True)


def wait_for_paint(program, process, service, launched, log_name):
    """The wall time of the page's paint report after `launched`."""
    def painted():
        for _, request in service.timed_requests(launched):
            if request.startswith("GET /report?event=paint"):
                query = request.split()[1].split("?", 1)[1]
                values = dict(p.split("=", 1) for p in query.split("&"))
                return float(values["t"]) / 1000.0
        if process.poll() is not None:
            raise AssertionError(f"{program.name} ended ({process.returncode}) before "
                                 f"painting; see {log_name}")
        return None
    return local_session.wait_for(painted, 60, f"{program.name} to paint")


def later_launch(program, env, profile, story, out, service):
    page = f"GET /story/{story} "
    started = time.time()
    later = subprocess.Popen(program.later_launch_command(profile, story), env=env, stdout=out,
                             stderr=subprocess.STDOUT, start_new_session=True)
    try:
        later.wait(timeout=60)
        exited = (time.time() - started) * 1000
        routed = local_session.wait_for(
            lambda: next((s for s, r in service.timed_requests(started) if r.startswith(page)),
                         None), 30, f"{program.name} to request {page.strip()}")
        return exited, (routed - started) * 1000
    finally:
        if later.poll() is None:
            process_tree.end_session(later)


def one_launch(program, env, profile, log_path, service, idle_seconds=0.0, story=None):
    """Launches the program, measures it and ends it; returns ({measure: value}, trace)."""
    result = {}
    with open(log_path, "w") as out:
        launched = time.time()
        process = launch(program, env, profile, out)
        try:
            paint = wait_for_paint(program, process, service, launched, log_path)
            result["first request"] = (service.timed_requests(launched)[0][0] - launched) * 1000
            result["first paint"] = (paint - launched) * 1000
            time.sleep(SETTLE_SECONDS)
            result["PSS MiB"] = process_tree.pss_mib(process.pid)
            if idle_seconds > 0:
                before = process_tree.usage(process.pid)
                time.sleep(idle_seconds)
                cpu, switches = process_tree.usage_between(before,
                                                           process_tree.usage(process.pid))
                result["idle CPU s"] = cpu
                result["idle switches"] = switches
            if story is not None and program.later_command:
                result["later exit"], result["later routed"] = later_launch(
                    program, env, profile, story, out, service)
        finally:
            process_tree.end_session(process)
    return result, trace_milestones(Path(log_path).read_text(errors="replace"))


def one_run(program, index, display, service, scratch, run, idle_seconds):
    """A cold start and a returning user's start of one program: {phase: (result, trace)}."""
    # Short: the home holds the shell's hand-off socket, whose path has a length limit.
    base = scratch / f"p{index}-{run}"
    home = local_session.fresh_home(base)
    env = local_session.session_env(display, home)
    env.update(program.env)
    profile = base / "profile"
    return {
        "cold": one_launch(program, env, profile, f"{base}-cold.log", service, idle_seconds,
                           story=100 + run),
        "returning": one_launch(program, env, profile, f"{base}-returning.log", service),
    }


def fmt(values):
    if not values:
        return "-"
    return f"{statistics.median(values):9.2f}  ({min(values):.2f} .. {max(values):.2f})"


def median_of(results, name, key):
    values = results.get(name, {}).get(key)
    return statistics.median(values) if values else None


def print_results(results, traces, runs, idle_seconds):
    print(f"\nMedian (min .. max) of {runs} runs; times in ms from the launch; idle CPU over "
          f"{idle_seconds:.0f} s")
    keys = ["cold first request", "cold first paint", "returning first request",
            "returning first paint", "cold PSS MiB", "returning PSS MiB", "cold idle CPU s",
            "cold idle switches", "cold later exit", "cold later routed"]
    for name, values in results.items():
        print(f"\n{name}")
        for key in keys:
            if key in values:
                print(f"  {key:24s} {fmt(values[key])}")

    print("\nRatios of the medians")
    for key in ["cold first paint", "returning first paint", "cold first request",
                "cold PSS MiB", "cold idle CPU s", "cold idle switches", "cold later exit",
                "cold later routed"]:
        shell = median_of(results, "shell", key)
        for other in results:
            value = median_of(results, other, key)
            if other == "shell" or shell is None or not value:
                continue
            print(f"  {key:24s} shell / {other}: {shell / value:.2f}x")

    for phase, marks in traces.items():
        if not marks:
            continue
        print(f"\nStart-up trace of the {phase} start: median (min .. max) ms since the "
              "process started")
        for milestone, values in sorted(marks.items(), key=lambda m: statistics.median(m[1])):
            print(f"  {milestone:40s} {fmt(values)}  n={len(values)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--shell", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--chromium", help="the chromium executable, when installed")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle-runs", type=int, default=3,
                        help="runs that also measure idle CPU (default 3)")
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--shell-variant", action="append", default=[], metavar="VAR=VALUE,...",
                        help="also run the shell with these environment variables (a lever "
                        "to compare); may be repeated")
    parser.add_argument("--no-bare", action="store_true", help="leave out the bare program")
    args = parser.parse_args()

    compared = [programs.shell(args.shell)]
    for variant in args.shell_variant:
        compared.append(programs.shell_variant(args.shell, variant))
    if not args.no_bare:
        compared += [programs.bare(args.bare, args.cert_dir, software=False),
                     programs.bare(args.bare, args.cert_dir, software=True)]
    if args.chromium:
        compared.append(programs.chromium(args.chromium))

    scratch = Path(tempfile.mkdtemp(prefix="tavelmir-bench-"))
    display = service = None
    results = {p.name: {} for p in compared}
    traces = {}
    finished = False
    try:
        display = local_session.XDisplay(1920, 1080).start()
        service = local_session.LocalService(args.cert_dir, scratch / "requests.log",
                                             HERE / "page.html", timed=True).start()
        for run in range(args.runs):
            idle = args.idle_seconds if run < args.idle_runs else 0.0
            # Interleaved, so that a change of load on the machine touches every program.
            for index, program in enumerate(compared):
                for phase, (measured, marks) in one_run(program, index, display, service,
                                                        scratch, run, idle).items():
                    for key, value in measured.items():
                        results[program.name].setdefault(f"{phase} {key}", []).append(value)
                    if program.name.startswith("shell"):
                        trace = traces.setdefault(f"{program.name}, {phase}", {})
                        for milestone, ms in marks.items():
                            trace.setdefault(milestone, []).append(ms)
            print(f"run {run + 1}/{args.runs} done (load {os.getloadavg()[0]:.2f})",
                  file=sys.stderr, flush=True)
        finished = True
    finally:
        if service:
            service.stop()
        if display:
            display.stop()
        if finished:
            shutil.rmtree(scratch, ignore_errors=True)
        else:
            print(f"bench: the programs' output stays in {scratch}", file=sys.stderr)

    print_results(results, traces, args.runs, args.idle_seconds)
    load = os.getloadavg()
    print(f"\nload average at the end: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
