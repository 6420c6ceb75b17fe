#!/usr/bin/python3
"""The page-to-shell command bridge in the real tavelmir-desktop under Xvfb + openbox.

A service page calls window.__TAVELMIR_IPC__.invoke with the shell's own name and with the
commands of the facilities, a frame of another origin calls it too, and each reply goes back
to the test service as a beacon. Nothing is granted: the texts are exact, nothing is handed
to the default handler, no state is written, no event reaches the page, and a page that
floods the bridge leaves the window responsive.

Run: bridge_e2e.py --shell PATH --cert-dir DIR [--display wayland] [unittest arguments]
"""
from pathlib import Path

import harness

SERVICE = f"https://localhost:{harness.SERVICE_PORT}"
APP_IDENTIFIER = "app.tavelmir.desktop"

# Every reply the page gets goes back as a beacon: name, whether it succeeded, its text.
BARRIER = "https://elsewhere.example/barrier"

SERVICE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Tavelmir bridge</title></head>
<body>
<script>
  const ipc = window.__TAVELMIR_IPC__;
  let observed = 0;
  let frame = null;
  let flooding = false;
  addEventListener("message", (e) => {
    if (frame && e.source === frame.contentWindow) {
      // The frame has reported, the last of the page's questions: the page's own hand-out
      // (another host) comes after any the questions could have made.
      location.href = "%(barrier)s";
    } else {
      observed++;
    }
  });
  function report(what) {
    return fetch("/report?" + what + "&path=" + encodeURIComponent(location.pathname),
                 { cache: "no-store" });
  }
  async function ask(name, command, args) {
    try {
      const value = await ipc.invoke(command, args);
      await report("event=reply&name=" + name + "&ok=1&text=" +
                   encodeURIComponent(JSON.stringify(value)));
    } catch (error) {
      await report("event=reply&name=" + name + "&ok=0&text=" +
                   encodeURIComponent(String(error)));
    }
  }
  async function flood() {
    const started = performance.now();
    let rejected = 0, tooMany = 0, resolved = 0;
    const calls = [];
    for (let i = 0; i < 10000; i++) {
      calls.push(ipc.invoke("plugin:event|listen", { event: "deep-link://new-url", i: i })
        .then(() => { resolved++; },
              (error) => { rejected++; if (String(error).includes("too many")) tooMany++; }));
    }
    await Promise.all(calls);
    report("event=flood&resolved=" + resolved + "&rejected=" + rejected +
           "&too_many=" + tooMany);
  }
  addEventListener("load", async () => {
    report("event=load&bridge=" + typeof ipc + "&invoke=" + typeof (ipc && ipc.invoke));
    await ask("hello", "hello");
    await ask("listen", "plugin:event|listen", { event: "deep-link://new-url", handler: 1 });
    await ask("current", "plugin:deep-link|get_current");
    await ask("open", "plugin:opener|open_url", { url: "https://elsewhere.example/opened" });
    await ask("save", "plugin:window-state|save_window_state", { flags: 127 });
    await ask("nowhere", "plugin:no-such-facility|anything");
    await ask("number", 42);
    frame = document.createElement("iframe");
    frame.src = "%(frames)s/frame";
    document.body.appendChild(frame);
  });
  addEventListener("keydown", (e) => {
    report("event=key&key=" + encodeURIComponent(e.key) + "&observed=" + observed);
    // One flood only: the test types "f" again while it has not seen the key, and a second
    // flood still running would hold the keys typed after the first one ended.
    if (e.key === "f" && !flooding) {
      flooding = true;
      flood();
    }
  });
</script>
</body></html>
"""

# The frame's page, of another origin (another port): asks for hello, reports the reply, then
# tells the page it has.
FRAME_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"></head><body>frame
<script>
  async function beacon(what) {
    await fetch("%(service)s/report?" + what, { mode: "no-cors", cache: "no-store" });
    parent.postMessage("reported", "*");
  }
  const ipc = window.__TAVELMIR_IPC__;
  if (!ipc) {
    beacon("event=frame-reply&ok=none");
  } else {
    ipc.invoke("hello").then(
      (value) => beacon("event=frame-reply&ok=1&text=" + encodeURIComponent(JSON.stringify(value))),
      (error) => beacon("event=frame-reply&ok=0&text=" + encodeURIComponent(String(error))));
  }
</script></body></html>
"""


class FrameServer:
    """HTTPS on localhost, on a port of its own: another origin of the service's host."""

    def __init__(self, cert_dir):
        body = (FRAME_PAGE % {"service": SERVICE}).encode()

        class Handler(harness.QuietPageHandler):
            def do_GET(self):
                self.send_page(body)

        self.https = harness.LocalHttpsServer(cert_dir, Handler)
        self.origin = f"https://localhost:{self.https.port}"

    def start(self):
        self.https.start()
        return self

    def stop(self):
        self.https.stop()


class BridgeTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_bridge_"

    def setUp(self):
        self.frames = FrameServer(self.cert_dir).start()
        self.addCleanup(self.frames.stop)
        self.start_session(page=SERVICE_PAGE % {"frames": self.frames.origin, "barrier": BARRIER})
        self.shell = self.launch()
        self.window = self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")

    def replies(self):
        return {r["name"]: (r["ok"], r["text"]) for r in self.reports("reply")}

    def state_file(self):
        return Path(self.home_env["XDG_CONFIG_HOME"]) / APP_IDENTIFIER / ".window-state.json"

    @harness.on_wayland_too
    def test_every_command_is_refused_with_its_exact_text(self):
        load = self.reports("load")[0]
        self.assertEqual((load["bridge"], load["invoke"]), ("object", "function"))
        # The beacons travel side by side: wait for all of them.
        harness.wait_for(lambda: len(self.replies()) == 7, 30, "the page's seven replies")
        self.assertEqual(self.replies(), {
            "hello": ("0", "Command hello not found"),
            "listen": ("0", "Command plugin:event|listen not allowed by ACL"),
            "current": ("0", "Command plugin:deep-link|get_current not allowed by ACL"),
            "open": ("0", "Command plugin:opener|open_url not allowed by ACL"),
            "save": ("0", "Command plugin:window-state|save_window_state not allowed by ACL"),
            "nowhere": ("0", "Command plugin:no-such-facility|anything not allowed by ACL"),
            "number": ("0", "invalid command request"),
        })
        # The page's own hand-out, asked for after the replies, comes after any the commands
        # made.
        self.assertEqual(self.handed_out_before(lambda: None, BARRIER), [])
        self.assertFalse(self.state_file().exists(), "the window state was saved")

    @harness.on_wayland_too
    def test_a_frame_of_another_origin_is_a_remote_page(self):
        frame = harness.wait_for(lambda: self.reports("frame-reply"), 30, "the frame's reply")[0]
        self.assertEqual((frame["ok"], frame["text"]), ("0", "Command hello not allowed by ACL"))

    def test_no_event_reaches_the_page_when_a_link_is_handed_over(self):
        harness.wait_for(lambda: "number" in self.replies(), 30, "the page's last reply")
        # A later launch hands its link over; the link is no route, so the page stays.
        later = self.launch(["tavelmir://open/nowhere"], name="later")
        # The running instance answers once the link's chain has run on its loop thread; the
        # key typed after that reaches the page through the same loop, behind anything the
        # chain sent the page.
        self.assertEqual(later.wait(timeout=30), 0)
        report = self.key_report("x")
        self.assertEqual((report["observed"], report["path"]), ("0", "/"))

    def test_a_page_flooding_the_bridge_leaves_the_window_responsive(self):
        harness.wait_for(lambda: "number" in self.replies(), 30, "the page's last reply")
        # Typed keys go to the active window, which a loaded machine may make ours late.
        harness.wait_for(lambda: self.active_window() == self.window, 30,
                         f"the shell's window to be active (active: {self.active_window()})")
        # The page floods on the first "f" only: typed again, as its report can come late
        # behind the flood it starts, the key starts no second one.
        self.key_report("f", timeout=60)
        flood = harness.wait_for(lambda: self.reports("flood"), 120, "the flood's end")[0]
        self.assertEqual(flood["resolved"], "0")
        self.assertEqual(flood["rejected"], "10000")
        # The window still answers the user.
        self.assertEqual(self.key_report("y")["observed"], "0")
        self.assertIsNone(self.shell.process.poll(), "the shell is still running")


if __name__ == "__main__":
    harness.main()
