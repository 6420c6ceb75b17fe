#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: the window comes back where it was left.
Under a headless weston (--display wayland), where no client learns or chooses its place,
the size is kept and the saved place left as it was.

Run: window_state_e2e.py --shell PATH --cert-dir DIR [--display wayland] [unittest arguments]
The shell must be built for https://localhost:47443 with DIR/cert.pem as its trusted test
certificate (the local test service keeps the shell's page loads away from other tests').
"""
import json
import os
import signal
import time
from pathlib import Path

import harness

APP_IDENTIFIER = "app.tavelmir.desktop"
TERMINATION_STATUS_BASE = 128  # the status after signal N is 128 + N, as the README says
STATE_KEYS = ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible",
              "decorated", "fullscreen"]
CONFIGURED_SIZE = (1280, 800)


def written_form(records):
    """The state file's text for the records, in the shell's layout."""
    if not records:
        return "{}"
    blocks = []
    for label, record in records.items():
        members = ",\n".join(f"    {json.dumps(key)}: {json.dumps(record[key])}"
                             for key in STATE_KEYS)
        blocks.append(f"  {json.dumps(label)}: {{\n{members}\n  }}")
    return "{\n" + ",\n".join(blocks) + "\n}"


class WindowStateCase(harness.ShellTestCase):
    """A session whose shell keeps its window state; what the cases below share."""

    def setUp(self):
        self.start_session(record_urls=False)
        self.state_file = (Path(self.home_env["XDG_CONFIG_HOME"]) / "app.tavelmir.desktop"
                           / ".window-state.json")
        self.runs = 0
        self.socket_path = Path(self.home_env["XDG_RUNTIME_DIR"]) / f"{APP_IDENTIFIER}.sock"
        # The shell starts with the termination signals' default actions, as from a
        # terminal, whatever this process was started with; launch() can make one ignored.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            if signal.getsignal(number) == signal.SIG_IGN:
                signal.signal(number, signal.SIG_DFL)

    # --- the shell and its window ------------------------------------------------------

    def launch(self, ignoring=None):
        """Starts the shell and waits for its window; `ignoring`, a signal the shell then
        inherits as ignored, as under nohup."""
        self.runs += 1
        name = f"run-{self.runs}"
        if ignoring is None:
            shell = super().launch(name=name)
        else:
            before = signal.signal(ignoring, signal.SIG_IGN)
            try:
                shell = super().launch(name=name)
            finally:
                signal.signal(ignoring, before)
        shell.wait_for_window()
        return shell

    def close(self, shell):
        self.display.run("wmctrl", "-i", "-c", hex(int(shell.window)))
        self.assertEqual(shell.wait(timeout=30), 0)

    def client(self, shell):
        """Absolute x, y, width and height of the client area."""
        return harness.client_geometry(self.display, shell.window)

    def frame_extents(self, shell):
        """The frame's left, right, top and bottom widths."""
        out = self.display.run("xprop", "-id", shell.window, "_NET_FRAME_EXTENTS")
        self.assertIn("=", out, "openbox gives every managed window its frame extents")
        return tuple(int(v) for v in out.split("=")[1].split(","))

    def outer_and_size(self, shell):
        """The frame's top-left corner and the client area's size: what the file records."""
        x, y, width, height = self.client(shell)
        left, _, top, _ = self.frame_extents(shell)
        return (x - left, y - top), (width, height)

    def states(self, shell):
        return self.display.run("xprop", "-id", shell.window, "_NET_WM_STATE")

    def is_maximised(self, shell):
        states = self.states(shell)
        return "_NET_WM_STATE_MAXIMIZED_VERT" in states and "_NET_WM_STATE_MAXIMIZED_HORZ" in states

    def settle(self, shell, predicate, what):
        """Waits until the window manager has done what was asked, then a little longer, so
        that the shell has heard of it too."""
        harness.wait_for(predicate, 15, what)
        time.sleep(0.5)

    def place(self, shell, x, y, width, height):
        """Moves and resizes the window as the user would, through the window manager."""
        self.display.run("xdotool", "windowsize", shell.window, str(width), str(height))
        self.settle(shell, lambda: self.client(shell)[2:] == (width, height),
                    f"a {width} x {height} client area, not {self.client(shell)[2:]}")
        self.display.run("wmctrl", "-i", "-r", hex(int(shell.window)), "-e",
                         f"0,{x},{y},-1,-1")
        self.settle(shell, lambda: self.outer_and_size(shell)[0] == (x, y),
                    f"the frame at {x}, {y}, not {self.outer_and_size(shell)[0]}")

    def maximise(self, shell, on=True):
        action = "add" if on else "remove"
        self.display.run("wmctrl", "-i", "-r", hex(int(shell.window)), "-b",
                         f"{action},maximized_vert,maximized_horz")
        self.settle(shell, lambda: self.is_maximised(shell) == on,
                    f"the window to be {'maximised' if on else 'no longer maximised'}")

    # --- the file --------------------------------------------------------------------

    def saved(self):
        text = self.state_file.read_text(encoding="utf-8")
        records = json.loads(text)
        self.assertEqual(text, written_form(records), "the shell's own layout, byte for byte")
        for record in records.values():
            self.assertEqual(list(record), STATE_KEYS)
        return records

    def assert_saved(self, record, position, size, maximized=False):
        self.assertEqual((record["x"], record["y"]), position)
        self.assertEqual((record["width"], record["height"]), size)
        self.assertIs(record["maximized"], maximized)
        self.assertIs(record["visible"], True)
        self.assertIs(record["decorated"], True)
        self.assertIs(record["fullscreen"], False)


class WindowStateTest(WindowStateCase):
    CTEST_PREFIX = "e2e_window_"


    def test_state_the_window_comes_back_where_and_as_large_as_it_was_left(self):
        self.assertFalse(self.state_file.exists())
        shell = self.launch()
        self.assertEqual(self.client(shell)[2:], CONFIGURED_SIZE)
        self.place(shell, 230, 170, 1000, 700)
        client = self.client(shell)
        outer, size = self.outer_and_size(shell)
        self.close(shell)

        records = self.saved()
        self.assertEqual(list(records), ["main"])
        self.assert_saved(records["main"], outer, size)

        shell = self.launch()
        self.settle(shell, lambda: self.client(shell) == client,
                    f"the client area at {client}, not {self.client(shell)}")
        self.assertEqual(self.outer_and_size(shell), (outer, size))
        self.close(shell)
        self.assert_saved(self.saved()["main"], outer, size)

    def test_state_a_maximised_window_comes_back_maximised_and_then_returns_to_its_place(self):
        shell = self.launch()
        self.place(shell, 150, 120, 1100, 720)
        client = self.client(shell)
        outer, size = self.outer_and_size(shell)
        self.maximise(shell)
        self.close(shell)

        record = self.saved()["main"]
        self.assertIs(record["maximized"], True)
        self.assertEqual((record["width"], record["height"]), size, "the size from before")
        self.assertEqual((record["prev_x"], record["prev_y"]), outer, "the place from before")

        shell = self.launch()
        self.settle(shell, lambda: self.is_maximised(shell), "the window to start maximised")
        self.maximise(shell, on=False)
        self.settle(shell, lambda: self.client(shell) == client,
                    f"the client area back at {client}, not {self.client(shell)}")
        # Maximised again and closed: the third start still knows the place from before.
        self.maximise(shell)
        self.close(shell)
        shell = self.launch()
        self.settle(shell, lambda: self.is_maximised(shell), "the window to start maximised")
        self.maximise(shell, on=False)
        self.settle(shell, lambda: self.client(shell) == client,
                    f"the client area back at {client}, not {self.client(shell)}")
        self.close(shell)
        self.assert_saved(self.saved()["main"], outer, size)

    def test_state_closing_a_minimised_window_keeps_its_geometry_from_before(self):
        shell = self.launch()
        self.place(shell, 310, 90, 960, 640)
        outer, size = self.outer_and_size(shell)
        self.display.run("xdotool", "windowminimize", "--sync", shell.window)
        self.settle(shell, lambda: "_NET_WM_STATE_HIDDEN" in self.states(shell),
                    "the window to be minimised")
        self.close(shell)
        self.assert_saved(self.saved()["main"], outer, size)

    def test_state_a_faulty_file_gives_the_configured_geometry_and_is_replaced(self):
        complete = written_form({"main": {"width": 1000, "height": 700, "x": 200, "y": 150,
                                          "prev_x": 0, "prev_y": 0, "maximized": False,
                                          "visible": True, "decorated": True,
                                          "fullscreen": False}})
        record_without_a_key = complete.replace(',\n    "fullscreen": false', "")
        self.assertNotEqual(record_without_a_key, complete)
        for name, faulty in [("cut short", complete[:len(complete) // 2]),
                             ("a key missing", record_without_a_key)]:
            with self.subTest(name):
                self.state_file.parent.mkdir(parents=True, exist_ok=True)
                self.state_file.write_text(faulty, encoding="utf-8")
                shell = self.launch()
                self.assertEqual(self.client(shell)[2:], CONFIGURED_SIZE)
                outer, size = self.outer_and_size(shell)
                self.close(shell)
                self.assert_saved(self.saved()["main"], outer, CONFIGURED_SIZE)

    # --- Wayland -------------------------------------------------------------------------

    def page_sizes(self):
        """innerWidth x innerHeight of every load of the test page, in order."""
        return [(int(r["innerWidth"]), int(r["innerHeight"])) for r in self.reports("load")]

    @harness.on_wayland_only
    def test_the_size_is_kept_and_the_saved_place_left_as_it_was(self):
        if self.display.kind != "wayland":
            self.skipTest("the Wayland case; on X the place is followed (the cases above)")
        record = {"width": 1000, "height": 700, "x": 210, "y": 140, "prev_x": 30,
                  "prev_y": 40, "maximized": False, "visible": True, "decorated": True,
                  "fullscreen": False}
        self.state_file.parent.mkdir(parents=True)
        self.state_file.write_text(written_form({"main": record}), encoding="utf-8")
        for run in (1, 2):
            with self.subTest(run=run):
                shell = self.launch()
                # The page sees the saved size: the window took it.
                harness.wait_for(lambda: len(self.page_sizes()) == run, 30,
                                 f"load {run} of the page")
                self.assertEqual(self.page_sizes()[-1], (1000, 700))
                # Nothing can close it through the compositor here: the session's SIGTERM
                # ends it in order, the state saved.
                self.assertEqual(shell.terminate(), TERMINATION_STATUS_BASE + signal.SIGTERM,
                                 shell.error_output())
                saved = self.saved()["main"]
                self.assertEqual(saved, record, "size kept, place and place from before as "
                                 "they were")

    def test_state_a_place_off_every_monitor_keeps_the_saved_size_on_screen(self):
        self.state_file.parent.mkdir(parents=True)
        self.state_file.write_text(
            written_form({"main": {"width": 1000, "height": 700, "x": 5000, "y": 4000,
                                   "prev_x": 0, "prev_y": 0, "maximized": False,
                                   "visible": True, "decorated": True, "fullscreen": False}}),
            encoding="utf-8")
        shell = self.launch()
        self.settle(shell, lambda: self.client(shell)[2:] == (1000, 700),
                    f"a 1000 x 700 client area, not {self.client(shell)[2:]}")
        x, y, width, height = self.client(shell)
        self.assertTrue(0 <= x and x + width <= self.display.width, (x, width))
        self.assertTrue(0 <= y and y + height <= self.display.height, (y, height))
        self.close(shell)


class SessionEndTest(WindowStateCase):
    """The session's end: termination signals."""

    CTEST_PREFIX = "e2e_"


    def end_by_signal(self, shell, *numbers):
        """Sends the signals one right after the other; returns the shell's exit status."""
        for number in numbers:
            os.kill(shell.process.pid, number)
        return shell.wait(timeout=30)

    def test_session_end_each_termination_signal_saves_the_window_and_ends_with_its_status(self):
        cases = [(signal.SIGTERM, (230, 170, 1000, 700)),
                 (signal.SIGINT, (180, 140, 900, 650)),
                 (signal.SIGHUP, (260, 120, 1050, 720))]
        shell = self.launch()
        for number, geometry in cases:
            with self.subTest(signal.Signals(number).name):
                self.place(shell, *geometry)
                client = self.client(shell)
                outer, size = self.outer_and_size(shell)
                harness.wait_for(self.socket_path.exists, 10, "the hand-off socket")

                self.assertEqual(self.end_by_signal(shell, number),
                                 TERMINATION_STATUS_BASE + number)
                self.assertFalse(self.socket_path.exists(), "the hand-off socket is removed")
                self.assert_saved(self.saved()["main"], outer, size)

                # Launched right after: the first instance, back where the last one was left.
                shell = self.launch()
                self.settle(shell, lambda: self.client(shell) == client,
                            f"the client area at {client}, not {self.client(shell)}")
                self.assertIsNone(shell.process.poll(), "the new launch keeps running")
        self.close(shell)

    def test_session_end_a_second_signal_during_the_first_leaves_the_new_geometry_whole(self):
        shell = self.launch()
        self.place(shell, 240, 150, 940, 660)
        outer, size = self.outer_and_size(shell)

        self.assertEqual(self.end_by_signal(shell, signal.SIGTERM, signal.SIGTERM),
                         TERMINATION_STATUS_BASE + signal.SIGTERM)
        self.assert_saved(self.saved()["main"], outer, size)
        self.assertEqual(sorted(p.name for p in self.state_file.parent.iterdir()),
                         [".window-state.json"], "no temporary file is left behind")

    def test_session_end_a_signal_ignored_at_start_stays_ignored(self):
        shell = self.launch(ignoring=signal.SIGHUP)
        self.place(shell, 200, 160, 960, 640)
        outer, size = self.outer_and_size(shell)
        # The SIGTERM sent right after is the barrier: had the SIGHUP ended the shell, its
        # status would be SIGHUP's.
        self.assertEqual(self.end_by_signal(shell, signal.SIGHUP, signal.SIGTERM),
                         TERMINATION_STATUS_BASE + signal.SIGTERM,
                         "a SIGHUP ignored under nohup ended the shell")
        self.assert_saved(self.saved()["main"], outer, size)


if __name__ == "__main__":
    harness.main()
