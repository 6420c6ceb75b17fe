#!/usr/bin/python3
"""Whether a program stays light over a long session: the shell, the bare WebKitGTK program
on the software path and chromium --app each run soak_page.html from the local HTTPS service
(tools/local_service.py), which drives itself through 2,000 in-page route changes
(history.pushState with a new view each time) and 200 full page loads. Reports the process
tree's PSS before the page starts, its peak while it runs and after it has finished and
settled, and the growth, with the ratios between the programs.

Run: soak_bench.py --shell PATH --bare PATH --cert-dir DIR [--chromium PATH] [--runs N]
     [--settle-seconds S]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "startup"))
import process_tree  # noqa: E402
import programs  # noqa: E402
from programs import local_session  # noqa: E402

HERE = Path(__file__).resolve().parent
READY_SETTLE_SECONDS = 3.0  # after the first page's report, before the PSS (it waits 8 s)
SOAK_TIMEOUT = 1200
SAMPLE_SECONDS = 2.0

local_session.PORT_WAIT = 1800


def first_report(service, since, event):
    """The wall time of the first report of `event` after `since`, or None."""
    prefix = f"GET /report?event={event}&"
    return next((stamp for stamp, request in service.timed_requests(since)
                 if request.startswith(prefix)), None)


def one_soak(program, index, display, service, scratch, run, settle_seconds):
    # Short: the home holds the shell's hand-off socket, whose path has a length limit.
    base = scratch / f"p{index}-{run}"
    home = local_session.fresh_home(base)
    env = local_session.session_env(display, home)
    env.update(program.env)
    result = {}
    with open(f"{base}.log", "w") as out:
        launched = time.time()
        process = subprocess.Popen(
            program.launch_command(base / "profile", programs.ORIGIN + "/"), env=env,
            stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            def reported(event):
                def check():
                    if process.poll() is not None:
                        raise AssertionError(f"{program.name} ended ({process.returncode}) "
                                             f"during the soak; see {out.name}")
                    return first_report(service, launched, event)
                return check
            local_session.wait_for(reported("soak-ready"), 60, f"{program.name}'s soak page")
            time.sleep(READY_SETTLE_SECONDS)
            measured = time.time()
            kinds_before = process_tree.pss_by_kind(process.pid)
            result["PSS before MiB"] = sum(kinds_before.values())
            started = local_session.wait_for(reported("soak-start"), 60,
                                             f"{program.name} to start the soak")
            if started < measured:
                raise AssertionError(f"{program.name}'s soak started before the first PSS")
            peak = 0.0
            done = None
            deadline = time.monotonic() + SOAK_TIMEOUT
            while done is None:
                if time.monotonic() > deadline:
                    raise local_session.Timeout(f"{program.name} did not finish the soak")
                peak = max(peak, process_tree.pss_mib(process.pid))
                done = reported("soak-done")()
                if done is None:
                    time.sleep(SAMPLE_SECONDS)
            result["soak seconds"] = done - started
            time.sleep(settle_seconds)
            kinds_after = process_tree.pss_by_kind(process.pid)
            result["PSS after MiB"] = sum(kinds_after.values())
            for kind in sorted(set(kinds_before) | set(kinds_after)):
                result[f"growth MiB, {kind}"] = (kinds_after.get(kind, 0.0)
                                                 - kinds_before.get(kind, 0.0))
            result["PSS peak MiB"] = max(peak, result["PSS after MiB"])
            result["growth MiB"] = result["PSS after MiB"] - result["PSS before MiB"]
            result["growth %"] = 100 * result["growth MiB"] / result["PSS before MiB"]
        finally:
            process_tree.end_session(process)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--shell", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--chromium", help="the chromium executable, when installed")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--shell-variant", action="append", default=[], metavar="VAR=VALUE,...",
                        help="also run the shell with these environment variables (a lever "
                        "to compare); may be repeated")
    parser.add_argument("--no-bare", action="store_true", help="leave out the bare program")
    parser.add_argument("--settle-seconds", type=float, default=10.0,
                        help="after the soak, before the PSS after (default 10)")
    args = parser.parse_args()

    compared = [programs.shell(args.shell)]
    compared += [programs.shell_variant(args.shell, v) for v in args.shell_variant]
    if not args.no_bare:
        compared.append(programs.bare(args.bare, args.cert_dir, software=True))
    if args.chromium:
        compared.append(programs.chromium(args.chromium))

    scratch = Path(tempfile.mkdtemp(prefix="tavelmir-soak-"))
    display = service = None
    results = {p.name: {} for p in compared}
    finished = False
    try:
        display = local_session.XDisplay(1920, 1080).start()
        service = local_session.LocalService(args.cert_dir, scratch / "requests.log",
                                             HERE / "soak_page.html", timed=True).start()
        for run in range(args.runs):
            for index, program in enumerate(compared):
                measured = one_soak(program, index, display, service, scratch, run,
                                    args.settle_seconds)
                for key, value in measured.items():
                    results[program.name].setdefault(key, []).append(value)
                print(f"soak run {run + 1}/{args.runs}: {program.name} done "
                      f"(load {os.getloadavg()[0]:.2f})", file=sys.stderr, flush=True)
        finished = True
    finally:
        if service:
            service.stop()
        if display:
            display.stop()
        if finished:
            shutil.rmtree(scratch, ignore_errors=True)
        else:
            print(f"soak: the programs' output stays in {scratch}", file=sys.stderr)

    print(f"\nSoak: 2,000 route changes and 200 full loads; median (min .. max) of {args.runs} "
          f"run(s); PSS after {args.settle_seconds:.0f} s settled")
    keys = ["PSS before MiB", "PSS peak MiB", "PSS after MiB", "growth MiB", "growth %",
            "soak seconds"]
    for name, values in results.items():
        print(f"\n{name}")
        for key in keys + sorted(k for k in values if k.startswith("growth MiB, ")):
            if key in values:
                v = values[key]
                print(f"  {key:32s} {statistics.median(v):9.1f}  ({min(v):.1f} .. {max(v):.1f})")
    shell = results.get("shell", {})
    print("\nRatios of the medians")
    for other, values in results.items():
        if other == "shell" or not values:
            continue
        for key in ["PSS before MiB", "PSS after MiB", "growth MiB"]:
            mine, theirs = statistics.median(shell[key]), statistics.median(values[key])
            if theirs:
                print(f"  {key:16s} shell / {other}: {mine / theirs:.2f}x")
    load = os.getloadavg()
    print(f"\nload average at the end: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
