#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox (or a headless weston): hand-offs that must
not hang, lose a link or open a second window, whatever the running instance or another
local process does.

Run: hand_off_e2e.py --shell PATH --cert-dir DIR [--display wayland] [unittest arguments]
The shell must be built for https://localhost:47443 with DIR/cert.pem as its trusted test
certificate.
"""
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import time
from pathlib import Path

import harness

APP_IDENTIFIER = "app.tavelmir.desktop"
HAND_OFF_BOUND = 5.0  # seconds a later launch waits for the running instance at most
TAKEN = 1


def linux_payload(directory, arguments, token=b""):
    """A later launch's hand-off: magic, version, the launcher's token with its length, field
    count, each field with its length."""
    fields = [directory.encode()] + [a.encode() for a in arguments]
    out = b"TVMH" + bytes([2]) + struct.pack("<I", len(token)) + token
    out += struct.pack("<I", len(fields))
    for field in fields:
        out += struct.pack("<I", len(field)) + field
    return out


def socket_inodes(pid):
    inodes = set()
    try:
        for entry in os.scandir(f"/proc/{pid}/fd"):
            target = os.readlink(entry.path)
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    except OSError:
        pass
    return inodes


def connected_unix_inodes():
    """Inodes of every connected Unix socket (state 03 in /proc/net/unix)."""
    with open("/proc/net/unix") as table:
        next(table)
        return {fields[6] for fields in (line.split() for line in table)
                if len(fields) >= 7 and fields[5] == "03"}


class HandOffTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_hand_off_"

    def setUp(self):
        self.start_session()
        self.socket_path = Path(self.home_env["XDG_RUNTIME_DIR"]) / f"{APP_IDENTIFIER}.sock"

    def launch(self, *args, name="shell"):
        shell = super().launch(args, name=name)
        shell.started = time.monotonic()
        return shell

    def start_first(self):
        shell = self.launch()
        window = shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        harness.wait_for(self.socket_path.exists, 10, "the hand-off socket")
        return shell, window

    def page_loads(self):
        return [r["path"] for r in self.reports("load")]

    def story_requests(self):
        return [int(m.group(1)) for m in (re.match(r"GET /story/(\d+) ", r[0])
                                          for r in self.service.requests()) if m]

    def wait_for_page(self, path, timeout=30):
        harness.wait_for(lambda: self.page_loads() and self.page_loads()[-1] == path, timeout,
                         f"{path} to load in the window (loads: {self.page_loads()})")

    def connect(self):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(client.close)
        client.settimeout(30)
        client.connect(str(self.socket_path))
        return client

    # --- launches together ------------------------------------------------------------

    def test_two_launches_started_together_open_one_window(self):
        watch = self.watch_client_list()
        first = self.launch("tavelmir://open/story?id=1", name="a")
        second = self.launch("tavelmir://open/story?id=2", name="b")
        ended = harness.wait_for(
            lambda: [s for s in (first, second) if s.process.poll() is not None], 30,
            "one of the two launches to hand over and end")
        self.assertEqual(len(ended), 1, "exactly one launch ends")
        self.assertEqual(ended[0].process.returncode, 0)
        running = second if ended[0] is first else first
        window = running.wait_for_window()
        # The link handed over comes last, whether it arrived before the running instance
        # opened its own link (it then replaced it) or after: its page is the one shown.
        self.wait_for_page("/story/2" if ended[0] is second else "/story/1")
        # A third launch's link is taken on the running instance's loop thread after
        # anything the two launches set going there, and a window mapped after that comes
        # after any earlier one in the window manager's list.
        self.assertEqual(self.launch("tavelmir://open/story?id=3", name="c").wait(timeout=30), 0)
        self.wait_for_page("/story/3")
        cover = hex(int(self.cover_window()))
        harness.wait_for(lambda: cover in watch.seen(), 10, "the watcher to see the cover window")
        watch.stop()
        mapped = watch.seen() - {cover}
        self.assertEqual({hex(int(w)) for w in self.visible_windows()}, {hex(int(window))})
        self.assertIn(hex(int(window)), mapped, "the watcher sees the window that is mapped")
        self.assertLessEqual(mapped, {hex(int(window))}, "no second window was ever mapped")

    # --- a later launch needs no display ----------------------------------------------

    @harness.on_wayland_too
    def test_a_later_launch_without_a_display_hands_its_link_over_loading_no_gui_library(self):
        first, window = self.start_first()
        env = harness.session_env(None, self.home_env)  # no DISPLAY
        env.pop("WAYLAND_DISPLAY", None)
        env["LD_DEBUG"] = "files"  # the dynamic loader names every object it loads
        later = subprocess.run([str(self.executable), "tavelmir://open/story?id=5"], env=env,
                               capture_output=True, text=True, timeout=HAND_OFF_BOUND + 10)
        self.assertEqual(later.returncode, 0, later.stderr[-4000:])
        loaded = {Path(name).name for name in re.findall(r"\bfile=(\S+) \[0\];", later.stderr)}
        self.assertIn("libc.so.6", loaded, "the loader's report is read")
        gui = [name for name in loaded
               if re.match(r"lib(gtk-3|gdk-3|webkit2gtk|javascriptcoregtk|X11|wayland-client|"
                           r"tavelmir-gtk-backend)", name)]
        self.assertEqual(gui, [], "a later launch loads no GUI library")

        self.wait_for_page("/story/5")
        if self.display.kind == "x11":  # Wayland lists no client's windows to others
            self.assertEqual(self.visible_windows(), [window], "no second window")
        self.assertIsNone(first.process.poll())

    # --- a stopped instance -------------------------------------------------------------

    def test_a_stopped_instance_holds_no_launch_past_the_bound_and_loses_no_link(self):
        first, window = self.start_first()
        os.kill(first.process.pid, signal.SIGSTOP)
        self.addCleanup(lambda: first.process.poll() is None and
                        os.kill(first.process.pid, signal.SIGCONT))
        launches = []
        for story in range(1, 16):
            later = self.launch(f"tavelmir://open/story?id={story}", name=f"later-{story}")
            launches.append(later)
            # The next starts once this one is connected, so the links' order is known.
            harness.wait_for(lambda: socket_inodes(later.process.pid) & connected_unix_inodes(),
                             20, f"launch {story} to connect")
        lifetimes = []
        for story, later in enumerate(launches, 1):
            self.assertEqual(later.wait(timeout=HAND_OFF_BOUND + 10), 0, f"launch {story}")
            lifetimes.append(time.monotonic() - later.started)
        print(f"later launches ended after {min(lifetimes):.1f} to {max(lifetimes):.1f} s "
              f"(bound {HAND_OFF_BOUND} s, process start included)", file=sys.stderr)
        self.assertEqual(self.visible_windows(), [window], "no launch opened a window")
        log = Path(self.home_env["XDG_STATE_HOME"]) / "app.tavelmir.desktop" / "tavelmir.log"
        unanswered = [line for line in log.read_text(encoding="utf-8").splitlines()
                      if "later launch: the running instance did not answer the hand-off" in line]
        self.assertEqual(len(unanswered), len(launches), "each unanswered hand-off is logged")

        os.kill(first.process.pid, signal.SIGCONT)
        self.wait_for_page("/story/15")
        requested = self.story_requests()
        self.assertEqual(requested, sorted(requested), "the links were opened in order")
        self.assertEqual(self.visible_windows(), [window])
        self.assertIsNone(first.process.poll())

    # --- peers that misbehave -----------------------------------------------------------

    def test_a_silent_client_delays_neither_hand_offs_nor_the_exit(self):
        first, window = self.start_first()
        silent = self.connect()  # connects, and never says anything
        later = self.launch("tavelmir://open/story?id=3", name="later")
        self.assertEqual(later.wait(timeout=HAND_OFF_BOUND + 10), 0)
        self.wait_for_page("/story/3")

        closed = time.monotonic()
        self.display.run("wmctrl", "-i", "-c", hex(int(window)))
        self.assertEqual(first.wait(timeout=30), 0)
        took = time.monotonic() - closed
        print(f"the instance ended {took:.2f} s after its window was closed", file=sys.stderr)
        # A wait for the silent client would have lasted the whole hand-off bound.
        self.assertLess(took, HAND_OFF_BOUND / 2)
        self.assertEqual(silent.recv(1), b"", "the silent client is let go unanswered")

    def test_a_hostile_payload_of_1_mb_is_answered_and_the_window_stays_responsive(self):
        first, window = self.start_first()
        host = "\u00e9a." * 249000 + "x"  # 1 MB of non-ASCII labels
        payload = linux_payload("/", [str(self.executable), f"https://{host}/"])
        self.assertLess(len(payload), 1 << 20)
        client = self.connect()
        sent = time.monotonic()
        client.sendall(payload)
        client.shutdown(socket.SHUT_WR)
        answer = client.recv(1)
        took = time.monotonic() - sent
        print(f"a {len(payload)}-byte hostile hand-off was answered after {took * 1000:.0f} ms",
              file=sys.stderr)
        self.assertEqual(answer, bytes([TAKEN]))
        self.assertLess(took, HAND_OFF_BOUND, "answered before a launch would give up")
        # The window goes on working: the next link opens at once.
        self.assertEqual(self.launch("tavelmir://open/story?id=77", name="later")
                         .wait(timeout=HAND_OFF_BOUND + 10), 0)
        self.wait_for_page("/story/77")
        self.assertEqual(self.visible_windows(), [window])
        self.assertIsNone(first.process.poll())


if __name__ == "__main__":
    harness.main()
