"""What a launched program and every process it started cost, read from /proc: proportional
set size, CPU time and context switches, and ending them all. A program is found by its
session: each benchmark launches it as the leader of a new session (start_new_session)."""
import os
import signal
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import local_session  # noqa: E402

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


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


def pss_by_kind(session):
    """The proportional set size of the tree in MiB, by kind of process (its command name,
    as /proc/PID/comm gives it: "WebKitWebProces", "chromium", ...)."""
    kinds = {}
    for pid in session_processes(session):
        try:
            kind = Path(f"/proc/{pid}/comm").read_text().strip()
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    kinds[kind] = kinds.get(kind, 0.0) + int(line.split()[1]) / 1024
        except OSError:
            pass
    return kinds


def pss_mib(session):
    """The proportional set size of the whole tree, in MiB."""
    return sum(pss_by_kind(session).values())


def usage(session):
    """CPU seconds of every process in the tree ({pid: seconds}: user plus system time of all
    its threads, ended ones included) and the context switches of every thread alive now
    ({(pid, tid): count}, voluntary and not: each is a wake-up or a preemption)."""
    cpu, switches = {}, {}
    for pid in session_processes(session):
        try:
            stat = Path(f"/proc/{pid}/stat").read_text()
            fields = stat[stat.rfind(")") + 2:].split()
            cpu[pid] = (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND  # utime, stime
            tasks = os.listdir(f"/proc/{pid}/task")
        except (OSError, ValueError):
            continue
        for task in tasks:
            try:
                status = Path(f"/proc/{pid}/task/{task}/status").read_text()
            except OSError:
                continue
            switches[(pid, int(task))] = sum(int(line.split()[1]) for line in status.splitlines()
                                             if "ctxt_switches:" in line)
    return cpu, switches


def usage_between(before, after):
    """CPU seconds and context switches the tree spent between two usage() readings. What
    started in between counts from zero; what ended in between counts nothing."""
    def spent(first, last):
        return sum(value - first.get(key, 0) for key, value in last.items())
    return spent(before[0], after[0]), spent(before[1], after[1])


def end_session(process):
    """Ends the launched program and everything in its session."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in session_processes(process.pid):
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        try:
            local_session.wait_for(lambda: not session_processes(process.pid), 5,
                                   "the program to end")
            break
        except local_session.Timeout:
            continue
    if process.poll() is None:
        process.wait(timeout=5)
