#!/usr/bin/python3
"""Frames inside a service page, in the real tavelmir-desktop under Xvfb + openbox.

A frame loads under the engine's own rules and nothing a frame asks for reaches the
system's default handler; only the main frame's navigations go through the navigation
policy. The frames come from a second local server on another address (http on
127.0.0.1, a loopback origin the service page may embed), which the policy would refuse
for the main frame.

Run: frames_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
"""
import threading
import urllib.parse

import harness

SERVICE = f"https://localhost:{harness.SERVICE_PORT}"
# A link of the main frame to another host: handed out after whatever came before it.
BARRIER = "https://elsewhere.example/barrier"

# The service page: reports its load and key presses as beacons (as the main test page
# does), and runs the frame script the test puts in.
SERVICE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Tavelmir frames</title></head>
<body>
<script>
  function report(what) {
    fetch("/report?" + what + "&path=" + encodeURIComponent(location.pathname),
          { cache: "no-store" });
  }
  function frame(src) {
    const element = document.createElement("iframe");
    element.src = src;
    document.body.appendChild(element);
    return element;
  }
  function follow(href) {
    const link = document.createElement("a");
    link.href = href;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }
  const FRAMES = "%(frames)s";
  const actions = {
    "m": () => { follow("mailto:main@example.com"); },
    "o": () => { follow(FRAMES + "/outside"); },
    "z": () => { follow("%(barrier)s"); },
  };
  addEventListener("load", () => {
    report("event=load");
    %(script)s
  });
  addEventListener("keydown", (e) => {
    report("event=key&key=" + encodeURIComponent(e.key));
    if (actions[e.key]) actions[e.key]();
  });
</script>
</body></html>
"""

# A frame's page: tells the service it has loaded (an image beacon to the service) and then
# does what its query asks.
FRAME_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"></head><body>frame
<script>
  const query = new URLSearchParams(location.search);
  new Image().src = "%(service)s/report?event=frame-loaded&name=" +
      encodeURIComponent(query.get("name") || "");
  if (query.get("go")) setTimeout(() => { location.href = query.get("go"); }, 100);
</script></body></html>
"""


class FrameServer:
    """HTTPS on 127.0.0.1 (a port of its own): frame pages, and /redirect?to=URL."""

    def __init__(self, cert_dir):
        self.requests = []
        self.lock = threading.Lock()
        owner = self

        class Handler(harness.QuietPageHandler):
            def do_GET(self):
                with owner.lock:
                    owner.requests.append(self.path)
                parts = urllib.parse.urlsplit(self.path)
                if parts.path == "/redirect":
                    target = dict(urllib.parse.parse_qsl(parts.query)).get("to", "/")
                    self.send_response(302)
                    self.send_header("Location", target)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_page((FRAME_PAGE % {"service": SERVICE}).encode())

        self.https = harness.LocalHttpsServer(cert_dir, Handler)
        self.origin = f"https://127.0.0.1:{self.https.port}"

    def start(self):
        self.https.start()
        return self

    def paths(self):
        with self.lock:
            return list(self.requests)

    def stop(self):
        self.https.stop()


class FrameTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_frames_"

    def start(self, script):
        self.frames = FrameServer(self.cert_dir).start()
        self.addCleanup(self.frames.stop)
        self.start_session(page=SERVICE_PAGE % {"frames": self.frames.origin, "script": script,
                                                "barrier": BARRIER})
        self.shell = self.launch()
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")

    def frames_loaded(self):
        return sorted(r["name"] for r in self.reports("frame-loaded"))

    def assert_page_stays(self, marker):
        """The service page still answers key presses from its root."""
        self.assertEqual(self.key_report(marker)["path"], "/")

    def assert_nothing_handed_out(self):
        self.assertEqual(self.handed_out_before(lambda: self.press("z"), BARRIER), [])

    def test_a_frame_of_another_host_shows_its_content_and_nothing_is_handed_out(self):
        self.start('frame(FRAMES + "/frame?name=one");')
        harness.wait_for(lambda: self.frames_loaded() == ["one"], 30, "the frame's report")
        self.assertIn("/frame?name=one", self.frames.paths())
        self.assert_page_stays("x")
        self.assert_nothing_handed_out()

    def test_a_page_adding_twenty_frames_hands_out_nothing(self):
        self.start('for (let i = 0; i < 20; i++) frame(FRAMES + "/frame?name=f" + (100 + i));')
        expected = sorted(f"f{100 + i}" for i in range(20))
        harness.wait_for(lambda: self.frames_loaded() == expected, 60, "twenty frames' reports")
        self.assert_page_stays("x")
        self.assert_nothing_handed_out()

    def test_frames_going_to_other_schemes_hand_out_nothing(self):
        targets = ["mailto:frame@example.com", "tel:+15550100", "tavelmir://open/story?id=1",
                   "file:///etc/hostname", "https://elsewhere.example/frame"]
        script = "".join(f'frame("{t}");' for t in targets)
        # The same schemes reached by a frame's own script and by a redirect in a frame.
        script += 'frame(FRAMES + "/frame?name=scripted&go=" + encodeURIComponent("mailto:go@example.com"));'
        script += 'frame(FRAMES + "/redirect?to=" + encodeURIComponent("tel:+15550199"));'
        script += 'frame(FRAMES + "/frame?name=last");'
        self.start(script)
        harness.wait_for(lambda: "last" in self.frames_loaded(), 30, "the last frame's report")
        self.assertIn("scripted", self.frames_loaded())
        self.assertIn("/redirect?to=tel%3A%2B15550199", self.frames.paths())
        self.assert_page_stays("x")
        self.assert_nothing_handed_out()
        # The shell's own scheme inside a frame is not routed.
        self.assertFalse([r for r in self.service.requests() if r[0].startswith("GET /story/")])

    def test_the_main_frame_is_still_held_to_the_policy(self):
        self.start('frame(FRAMES + "/frame?name=one");')
        harness.wait_for(lambda: self.frames_loaded() == ["one"], 30, "the frame's report")
        # A link of the main frame to the frames' host (another site): handed out, not loaded.
        self.press("o")
        harness.wait_for(lambda: self.opened(), 20, "the hand-out of the main frame's link")
        self.assert_page_stays("x")
        self.assertNotIn("/outside", self.frames.paths())
        # A mail link of the main frame, twice: each one is handed out.
        self.press("m")
        harness.wait_for(lambda: len(self.opened()) >= 2, 20, "the first mail hand-out")
        self.press("m")
        harness.wait_for(lambda: len(self.opened()) >= 3, 20, "the second mail hand-out")
        self.assert_page_stays("y")
        self.assertEqual(self.handed_out_before(lambda: self.press("z"), BARRIER),
                         [self.frames.origin + "/outside", "mailto:main@example.com",
                          "mailto:main@example.com"])


if __name__ == "__main__":
    harness.main()
