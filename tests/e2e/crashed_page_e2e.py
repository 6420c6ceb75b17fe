#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox (or a headless weston): the window outlives
a crashed page. The test kills the web content process of a running shell, as an
out-of-memory kill or a driver fault would end it.

Run: crashed_page_e2e.py --shell PATH --cert-dir DIR [--display wayland] [unittest arguments]
The shell must be built for https://localhost:47443 with DIR/cert.pem as its trusted test
certificate.
"""
import subprocess

import harness

CRASH_LIMIT = 3  # crashes within a minute after which the shell shows its own page
PAGE_WHITE = "FFFFFF"  # the test service's page
LINK_BLUE = "#2450D8"  # the link on the shell's own page, in the sessions' light theme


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
        """Every colour in the window's client area, as '#RRGGBB'."""
        x, y, width, height = harness.client_geometry(self.display, self.window)
        shot = self.display.screenshot(self.scratch / "shot.png")
        out = subprocess.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}",
                              "+repage", "-format", "%c", "histogram:info:-"],
                             capture_output=True, text=True, timeout=60, check=True).stdout
        return {word.upper() for word in out.split() if word.startswith("#")}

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

    def assert_same_window_shown(self):
        self.assertIsNone(self.shell.process.poll(), "the shell keeps running")
        if self.display.kind == "wayland":
            # No window list to read: the one box on the desktop is where the window was.
            self.assertEqual(self.geometry(), self.window, "the same window, in its place")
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
        self.assertEqual(self.geometry(), geometry)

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


if __name__ == "__main__":
    harness.main()
