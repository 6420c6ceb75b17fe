#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: the rendering path. A web content process
that ends before the page's first paint moves the web view to the other path, once; a value
of TAVELMIR_RENDERING the shell does not know is reported and the page still shows.

Run: rendering_path_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
The shell must be built for https://localhost:47443 with DIR/cert.pem as its trusted test
certificate.
"""
import os
from pathlib import Path

import harness

ROOT_DELAY = 4.0  # seconds before the service answers /: the page cannot paint before that
SWITCHED = "ended before the first paint; rendering on the accelerated path"
PAGE_WHITE = "FFFFFF"
OUTSIDE_URL = "https://elsewhere.example/report"
# Hands a link of another site out once it has loaded (on the software path the shell turns
# the engine's DMA-BUF renderer off for itself).
HANDING_OUT_PAGE = f"""<!doctype html><html><body style="background:#ffffff"><script>
addEventListener("load", () => {{ location.href = "{OUTSIDE_URL}"; }});
</script></body></html>"""


class RenderingPathTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_rendering_"

    def start(self, rendering, root_delay=0.0):
        self.start_session(root_delay=root_delay, record_urls=False)
        self.shell = self.launch(env={"TAVELMIR_RENDERING": rendering})
        self.window = self.shell.wait_for_window()

    def loads(self):
        return len(self.reports("load"))

    def wait_for_white_page(self):
        def centre():
            x, y, width, height = harness.client_geometry(self.display, self.window)
            shot = self.display.screenshot(self.scratch / "shot.png")
            return self.display.pixel(shot, x + width // 2, y + height // 2) == PAGE_WHITE
        harness.wait_for(centre, 60, "the page to be painted")

    def test_a_web_process_ended_before_the_first_paint_moves_to_the_other_path_once(self):
        self.start("software", root_delay=ROOT_DELAY)
        # Once the page is asked for, the web process is up (WebKit ends the whole program
        # when one dies while being launched); its answer, and so any paint, is still ahead.
        self.service.wait_for_request("GET / ")
        self.kill_web_process()
        self.assertEqual(self.loads(), 0, "the kill came before the page could load")
        harness.wait_for(self.loads, 60, "the page to load after the crash")
        self.wait_for_white_page()
        self.assertEqual(self.shell.error_output().count(SWITCHED), 1, self.shell.error_output())

        # After the first paint a crash is only a crash: the page comes back, the path stays.
        self.kill_web_process()
        harness.wait_for(lambda: self.loads() >= 2, 60, "the page to load again")
        self.wait_for_white_page()
        self.assertEqual(self.shell.error_output().count(SWITCHED), 1, self.shell.error_output())
        self.assertIsNone(self.shell.process.poll(), "the shell keeps running")

    def test_a_program_the_shell_starts_does_not_inherit_the_engine_setting(self):
        if "WEBKIT_DISABLE_DMABUF_RENDERER" in os.environ:
            self.skipTest("the test run sets the variable itself")
        self.start_session(page=HANDING_OUT_PAGE)
        self.shell = self.launch(env={"TAVELMIR_RENDERING": "software"})
        harness.wait_for(lambda: OUTSIDE_URL in self.opened(), 60,
                         "the link to reach the default handler")
        engine = Path(f"{self.opened_log}.engine").read_text().splitlines()
        self.assertEqual(engine, ["(unset)"])

    def test_an_unknown_override_is_reported_and_the_page_shows(self):
        self.start("turbo")
        self.service.wait_for_request("GET /report?event=load")
        self.wait_for_white_page()
        self.assertIn("TAVELMIR_RENDERING=turbo is not one of accelerated, software, auto",
                      self.shell.error_output())


if __name__ == "__main__":
    harness.main()
