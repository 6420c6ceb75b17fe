#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox (or a headless weston): the window outlives
a crashed page. The test kills the web content process of a running shell, as an
out-of-memory kill or a driver fault would end it.

Run: crashed_page_e2e.py --shell PATH --cert-dir DIR [--display wayland] [unittest arguments]
The shell must be built for https://localhost:47443 with DIR/cert.pem as its trusted test
certificate.
"""
from pathlib import Path

import harness

CRASH_LIMIT = 3  # crashes within a minute after which the shell shows its own page
PAGE_WHITE = "FFFFFF"  # the test service's page
LINK_BLUE = "#2450D8"  # the link on the shell's own page, in the sessions' light theme
WAYLAND_SHADOW_SLACK = 8  # pixels a screenshot's window box may move with the shadow


class CrashedPageTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_crash_"

    def setUp(self):
        self.start_session()
        self.shell = self.launch()
        self.window = self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        if self.display.kind == "wayland":
            self.window = self.geometry()  # where the window settled, its page loaded

    def loads(self):
        return len(self.reports("load"))

    def root_requests(self):
        return len([r for r in self.service.requests() if r[0].startswith("GET / ")])

    def client_colours(self):
        return self.window_colours(self.window)

    def geometry(self, shot=None):
        """The client area on X; on Wayland the box of the window with its decorations in
        a screenshot (taken when not given)."""
        if self.display.kind == "wayland":
            shot = shot or self.display.screenshot(self.scratch / "shot.png")
            return self.display.window_box(shot)
        return harness.client_geometry(self.display, self.window)

    def centre_colour(self):
        shot = self.display.screenshot(self.scratch / "shot.png")
        x, y, width, height = self.geometry(shot)
        return self.display.pixel(shot, x + width // 2, y + height // 2)

    def assert_same_box(self, box, expected):
        """On X the client area exactly; on Wayland the box seen in a screenshot, whose
        edges include the client-side shadow GTK draws a few pixels wider or narrower as
        the window gains or loses the focus."""
        if self.display.kind != "wayland":
            self.assertEqual(box, expected)
            return
        self.assertIsNotNone(box, "the window shows")
        self.assertTrue(all(abs(a - b) <= WAYLAND_SHADOW_SLACK for a, b in zip(box, expected)),
                        f"the same window, in its place: {box} against {expected}")

    def assert_same_window_shown(self):
        self.assertIsNone(self.shell.process.poll(), "the shell keeps running")
        if self.display.kind == "wayland":
            # No window list to read: the one box on the desktop is where the window was.
            self.assert_same_box(self.geometry(), self.window)
            return
        windows = self.display.run("xdotool", "search", "--onlyvisible", "--name", "^Tavelmir$",
                                   check=False).split()
        self.assertEqual(windows, [self.window], "the same window, and only it")

    @harness.on_wayland_too
    def test_a_crashed_page_is_requested_again_and_painted_in_the_same_window(self):
        geometry = self.geometry()
        roots, loads = self.root_requests(), self.loads()
        self.kill_web_process()
        harness.wait_for(lambda: self.root_requests() > roots, 30, "the page to be requested again")
        harness.wait_for(lambda: self.loads() > loads, 30, "the page to load again")
        harness.wait_for(lambda: self.centre_colour() == PAGE_WHITE, 30, "the page to be painted")
        self.assert_same_window_shown()
        self.assert_same_box(self.geometry(), geometry)

    def test_repeated_crashes_show_the_shells_own_page_whose_link_loads_the_service(self):
        for crash in range(1, CRASH_LIMIT):
            loads = self.loads()
            self.kill_web_process()
            harness.wait_for(lambda: self.loads() > loads, 30, f"the page after crash {crash}")
        roots = self.root_requests()
        self.kill_web_process()
        harness.wait_for(lambda: LINK_BLUE in self.client_colours(), 30, "the shell's own page")
        self.assertEqual(self.root_requests(), roots, "no reload after the last crash")
        self.assert_same_window_shown()

        # The page's one link, followed from the keyboard, loads the service again.
        loads = self.loads()
        self.display.run("xdotool", "windowactivate", "--sync", self.window, check=False)
        self.display.run("xdotool", "key", "--clearmodifiers", "Tab")
        self.display.run("xdotool", "key", "--clearmodifiers", "Return")
        harness.wait_for(lambda: self.loads() > loads, 30, "the link to load the service")
        # Any reload the last crash had started would have come before the link's request.
        self.assertEqual(self.root_requests(), roots + 1, "the link's request, and no reload")
        harness.wait_for(lambda: self.centre_colour() == PAGE_WHITE, 30, "the service page")
        self.assert_same_window_shown()

    def test_the_log_keeps_the_start_the_crash_and_the_exit_but_no_query(self):
        # The sign-in flow's token, which the service page's URL carries in its query.
        secret = "5ec7e7" * 10 + "abcd"
        self.assertEqual(self.launch([f"tavelmir://auth/google?flow={secret}"],
                                     name="later").wait(timeout=30), 0)
        request, _ = self.service.wait_for_request("GET /signin/google?flow=")
        self.assertIn(secret, request, "the page asked for carries the secret")
        page_requests = len([r for r in self.service.requests() if r[0] == request])
        self.kill_web_process()
        harness.wait_for(
            lambda: len([r for r in self.service.requests() if r[0] == request]) > page_requests,
            30, "the crashed page to be requested again")
        self.assertEqual(self.shell.terminate(), 143)

        log = Path(self.home_env["XDG_STATE_HOME"]) / "app.tavelmir.desktop" / "tavelmir.log"
        text = log.read_text(encoding="utf-8")
        lines = [line.split(" ", 1)[1] for line in text.splitlines()]
        for line in text.splitlines():
            self.assertRegex(line, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ ", "a UTC time first")
        self.assertRegex(lines[0], r"^start Tavelmir \d\S* on WebKitGTK \d+\.\d+\.\d+$", text)
        self.assertIn("page's process ended (crashed): page loaded again at "
                      "https://localhost:47443/signin/google", lines, text)
        self.assertEqual(lines[-1], "exit 143", text)
        self.assertNotIn(secret, text, "no query or fragment in the log")


if __name__ == "__main__":
    harness.main()
