#!/usr/bin/python3
"""Start-up of the shell side by side with a bare WebKitGTK program and chromium --app, under
Xvfb + openbox against a local HTTPS service. Each run starts every program cold (a fresh
home, a fresh chromium profile) and measures, from the launch:

  first request  the service sees the page's request
  first paint    the page's report of two animation frames after load (its wall time)
  PSS            the process tree's proportional set size once idle (smaps_rollup)

and, with the first instance still running, a later launch with a link:

  exit           the later process has ended (handed over)
  routed         the service sees the request of the link's page

Prints the median (and extremes) over the runs and the ratios between the programs.
Run: startup_bench.py --shell PATH --bare PATH --cert-dir DIR [--chromium PATH] [--runs N]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import local_session  # noqa: E402

HERE = Path(__file__).resolve().parent
ORIGIN = f"https://localhost:{local_session.SERVICE_PORT}"
IDLE_SECONDS = 3.0


class Service:
    """bench_service.py on the e2e port, taking turns with test runs as local_session.LocalService does."""

    def __init__(self, cert_dir, log):
        self.cert_dir, self.log = Path(cert_dir), Path(log)
        self.process = self.lock = None

    def start(self):
        self.lock = open(Path(tempfile.gettempdir()) /
                         f"tavelmir-e2e-{local_session.SERVICE_PORT}.lock", "w")
        local_session.wait_for(lambda: local_session.try_lock(self.lock), local_session.PORT_WAIT, "the port lock")
        local_session.wait_for(lambda: not local_session.port_in_use(local_session.SERVICE_PORT), local_session.PORT_WAIT,
                         "the port to be free")
        self.process = subprocess.Popen(
            [sys.executable, str(HERE / "bench_service.py"), "--cert-dir", str(self.cert_dir),
             "--log", str(self.log)], stdout=subprocess.DEVNULL)
        local_session.wait_for(lambda: local_session.port_in_use(local_session.SERVICE_PORT), 20, "the service")
        return self

    def entries(self, since):
        """(wall time, request line) of every request at or after `since`."""
        if not self.log.exists():
            return []
        out = []
        for line in self.log.read_text(encoding="utf-8").splitlines():
            stamp, _, request = line.partition("\t")
            if float(stamp) >= since:
                out.append((float(stamp), request))
        return out

    def stop(self):
        local_session.stop_process(self.process)
        if self.lock:
            self.lock.close()


def session_processes(session):
    """The launched program (whose pid is its session id) and every process it started:
    the members of its session and, for helpers that made a session of their own (a
    sandbox launcher), the descendants of any of them."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), int(fields[3]))  # parent, session
    members = {pid for pid, (_, sid) in table.items() if sid == session}
    grown = True
    while grown:
        grown = False
        for pid, (parent, _) in table.items():
            if parent in members and pid not in members:
                members.add(pid)
                grown = True
    return sorted(members)


def tree_pss_mib(session):
    total_kib = 0
    for pid in session_processes(session):
        try:
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total_kib += int(line.split()[1])
        except OSError:
            pass
    return total_kib / 1024


def end_session(process):
    """Ends the launched program and everything in its session."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in session_processes(process.pid):
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        try:
            local_session.wait_for(lambda: not session_processes(process.pid), 5, "the program to end")
            break
        except local_session.Timeout:
            continue
    if process.poll() is None:
        process.wait(timeout=5)


class Program:
    def __init__(self, name, command, later_command=None, env=None):
        self.name, self.command, self.later_command = name, command, later_command
        self.env = env or {}


def one_run(program, display, service, scratch, run, story):
    home = local_session.fresh_home(scratch / f"{program.name}-{run}")
    env = local_session.session_env(display, home)
    env.update(program.env)
    profile = scratch / f"{program.name}-{run}-profile"
    command = [part.format(profile=profile) for part in program.command]
    out = open(scratch / f"{program.name}-{run}.log", "w")
    launched = time.time()
    process = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.STDOUT,
                               start_new_session=True)
    result = {}
    try:
        def painted():
            for stamp, request in service.entries(launched):
                if request.startswith("GET /report?event=paint"):
                    query = request.split()[1].split("?", 1)[1]
                    values = dict(p.split("=", 1) for p in query.split("&"))
                    return float(values["t"]) / 1000.0
            if process.poll() is not None:
                raise AssertionError(f"{program.name} ended ({process.returncode}) before "
                                     "painting; see " + out.name)
            return None
        paint = local_session.wait_for(painted, 60, f"{program.name} to paint")
        requests = service.entries(launched)
        result["first request"] = (requests[0][0] - launched) * 1000
        result["first paint"] = (paint - launched) * 1000
        time.sleep(IDLE_SECONDS)
        result["PSS MiB"] = tree_pss_mib(process.pid)
        if program.later_command:
            later_command = [part.format(profile=profile, story=story)
                             for part in program.later_command]
            page = f"GET /story/{story} "
            started = time.time()
            later = subprocess.Popen(later_command, env=env, stdout=out, stderr=subprocess.STDOUT,
                                     start_new_session=True)
            try:
                later.wait(timeout=60)
                result["later exit"] = (time.time() - started) * 1000
                routed = local_session.wait_for(
                    lambda: next((s for s, r in service.entries(started) if r.startswith(page)),
                                 None), 30, f"{program.name} to request {page.strip()}")
                result["later routed"] = (routed - started) * 1000
            finally:
                if later.poll() is None:
                    end_session(later)
    finally:
        end_session(process)
        out.close()
    return result


def fmt(values):
    if not values:
        return "-"
    return (f"{statistics.median(values):8.1f}  ({min(values):.1f} .. {max(values):.1f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--shell", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--chromium", help="the chromium executable, when installed")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    programs = [
        Program("shell", [args.shell], [args.shell, "tavelmir://open/story?id={story}"]),
        Program("bare WebKitGTK", [args.bare, ORIGIN + "/", str(Path(args.cert_dir) / "cert.pem")]),
    ]
    if args.chromium:
        flags = ["--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
                 "--ignore-certificate-errors", "--disable-background-networking"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
        programs.append(Program("chromium --app", [args.chromium, *flags, "--app=" + ORIGIN + "/"],
                                [args.chromium, *flags, "--app=" + ORIGIN + "/story/{story}"]))

    scratch = Path(tempfile.mkdtemp(prefix="tavelmir-bench-"))
    display = service = None
    results = {p.name: {} for p in programs}
    try:
        display = local_session.XDisplay(1920, 1080).start()
        service = Service(args.cert_dir, scratch / "requests.log").start()
        for run in range(args.runs):
            # Interleaved, so that a change of load on the machine touches every program.
            for program in programs:
                measured = one_run(program, display, service, scratch, run, 100 + run)
                for key, value in measured.items():
                    results[program.name].setdefault(key, []).append(value)
            print(f"run {run + 1}/{args.runs} done", file=sys.stderr, flush=True)
    finally:
        if service:
            service.stop()
        if display:
            display.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"Start-up, median (min .. max) of {args.runs} runs; times in ms from the launch")
    keys = ["first request", "first paint", "PSS MiB", "later exit", "later routed"]
    for name, values in results.items():
        print(f"\n{name}")
        for key in keys:
            if key in values:
                print(f"  {key:14s} {fmt(values[key])}")

    def ratio(key, a, b):
        if a in results and b in results and key in results[a] and key in results[b]:
            value = statistics.median(results[a][key]) / statistics.median(results[b][key])
            print(f"  {key:14s} {a} / {b}: {value:.2f}x")
    print("\nRatios of the medians")
    ratio("first paint", "shell", "chromium --app")
    ratio("first paint", "shell", "bare WebKitGTK")
    ratio("first request", "shell", "chromium --app")
    ratio("PSS MiB", "shell", "chromium --app")
    ratio("PSS MiB", "shell", "bare WebKitGTK")
    ratio("later exit", "shell", "chromium --app")
    ratio("later routed", "shell", "chromium --app")
    print(f"\nload: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
