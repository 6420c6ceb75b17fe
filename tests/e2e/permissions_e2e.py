#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: the service page's permission requests
are asked once in the shell's dialog over the window and remembered across runs; frames of
other origins get nothing and no dialog; the page's notifications go to the desktop's
notification service and come back as clicks and closes; cameras and microphones are the
engine's stand-in devices of the test build.

Every case runs on a private session bus (the script starts itself again under
dbus-run-session), with tests/e2e/fake_notifications.py as the notification service unless
the case is about its absence. The shell writes its dialogs' questions and the engine's
requests to standard error (TAVELMIR_UI_TRACE=1). A "no dialog" check always waits for
something that comes after the point where the dialog would have appeared: the page's
promise settles only once a request is answered.

Run: permissions_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
"""
import json
import os
import subprocess
import sys
from pathlib import Path

import harness

HERE = Path(__file__).resolve().parent

# Reports an event with details to the service: report("x", {a: 1}) -> /report?event=x&a=1.
REPORT = """
function report(event, details = {}) {
  const query = new URLSearchParams({event, ...details});
  return fetch("/report?" + query, {mode: "no-cors"});
}
"""


def page(script):
    return f"""<!doctype html><html><head><meta charset="utf-8"><title>Service</title>
</head><body><p>Service</p><script>{REPORT}
{script}</script></body></html>"""


# The service page: says what it knows of notifications at load; a click (the engine asks
# only for a user's gesture) asks, then shows two.
NOTIFYING_PAGE = page("""
report("loaded", {permission: Notification.permission});
addEventListener("click", () => Notification.requestPermission().then((answer) => {
  report("answer", {permission: answer});
  if (answer !== "granted") return;
  const first = new Notification("Mention", {body: "Ada mentioned you in Plans"});
  first.onclick = () => report("clicked", {title: first.title});
  first.onclose = () => report("closed", {title: first.title});
  first.onshow = () => report("shown", {title: first.title});
  const second = new Notification("Reminder", {body: "Stand-up in 5 minutes"});
  second.onclose = () => report("closed", {title: second.title});
  second.onshow = () => {
    report("shown", {title: second.title});
    // The page takes its own reminder back once it is shown.
    setTimeout(() => second.close(), 300);
  };
}));
""")

# Asks for a camera and a microphone at load and reports the tracks or the error.
CAPTURING_PAGE = page("""
function capture(round) {
  return navigator.mediaDevices.getUserMedia({audio: true, video: true}).then((stream) => {
    const tracks = stream.getTracks().map((t) => t.kind + ":" + t.readyState).sort();
    report("captured", {round, tracks: tracks.join(",")});
  }, (error) => report("refused", {round, error: error.name}));
}
capture("1").then(() => capture("2"));
""")


class PermissionsTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_"

    def start(self, page_text, notifications=True, home=None):
        self.start_session(page=page_text, home=home)
        self.notices_log = self.scratch / "notifications.log"
        if notifications:
            self.start_fake_notifications(self.notices_log)
        return self.launch_shell()

    def launch_shell(self, name="shell"):
        self.shell = self.launch(name=name, env={"TAVELMIR_UI_TRACE": "1"})
        self.window = self.shell.wait_for_window()
        return self.shell

    def restart(self):
        """Ends the shell and starts it again on the same home; reports() then counts only
        what the new run's page sent."""
        self.assertEqual(self.shell.terminate(), 128 + 15)
        self.seen_requests = len(self.service.requests())
        return self.launch_shell("shell-2")

    def reports(self, event):
        """Only what the page of the current run sent (see restart)."""
        return super().reports(event, since=getattr(self, "seen_requests", 0))

    def call_fake(self, method, *args):
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                        "--object-path", "/org/freedesktop/Notifications", "--method",
                        f"app.tavelmir.test.Notifications.{method}", *map(str, args)],
                       check=True, capture_output=True, timeout=20)

    def log_lines(self):
        if not self.notices_log.exists():
            return []
        return [json.loads(line) for line in self.notices_log.read_text().splitlines()]

    def notices(self):
        return [line for line in self.log_lines() if "summary" in line]

    def wait_for_report(self, event, timeout=30, **details):
        def found():
            return [r for r in self.reports(event)
                    if all(r.get(key) == value for key, value in details.items())]
        return harness.wait_for(found, timeout, f"the page's {event} {details} (so far: "
                                f"{self.service.requests()[-5:]}; shell: "
                                f"{self.shell.error_output()[-1500:]})")[0]

    # --- the dialog -----------------------------------------------------------------

    def dialogs(self):
        """The shell's visible windows other than its main window: its dialogs."""
        return [w for w in self.visible_windows() if w != self.window]

    def dialog(self, timeout=30):
        found = harness.wait_for(self.dialogs, timeout, "the permission dialog (shell: "
                                 f"{self.shell.error_output()[-1500:]})")
        self.assertEqual(len(found), 1, found)
        transient = self.display.run("xprop", "-id", found[0], "WM_TRANSIENT_FOR")
        self.assertIn(f"window id # {hex(int(self.window))}", transient)
        return found[0]

    def answer(self, *keys):
        """Types keys into the dialog and waits for it to go."""
        dialog = self.dialog()
        self.display.run("xdotool", "windowactivate", "--sync", dialog, check=False)
        harness.wait_for(lambda: self.active_window() == dialog, 15, "the dialog to be active")
        self.display.run("xdotool", "key", "--clearmodifiers", *keys)
        harness.wait_for(lambda: not self.dialogs(), 20, "the dialog to close")

    def allow(self):
        self.answer("Tab", "Return")  # from "Don't allow", which has the focus, to "Allow"

    def click(self, y=50):
        """A click into the page, `y` pixels from its top: a user's gesture."""
        x, top, _, _ = harness.client_geometry(self.display, self.window)
        # No --sync: it waits for a motion, and the pointer may be there already.
        self.display.run("xdotool", "mousemove", str(x + 50), str(top + y), "click", "1")

    def questions(self):
        return [line for line in self.shell.error_output().splitlines()
                if line.startswith("tavelmir ui: question ")]

    # --- notifications --------------------------------------------------------------

    def test_permissions_notifications_asked_once_shown_clicked_closed_and_remembered(self):
        self.start(NOTIFYING_PAGE)
        self.assertEqual(self.wait_for_report("loaded")["permission"], "default")
        self.click()
        self.allow()
        self.assertEqual(self.wait_for_report("answer")["permission"], "granted")
        self.assertEqual(self.questions(),
                         ['tavelmir ui: question "Tavelmir wants to show you notifications"'])

        # Both reach the service with the app's name, icon and entry; the page's close
        # of the second reaches it too.
        self.wait_for_report("closed", title="Reminder")
        notices = {n["summary"]: n for n in self.notices()}
        self.assertEqual(sorted(notices), ["Mention", "Reminder"])
        mention = notices["Mention"]
        self.assertEqual(mention["app"], "Tavelmir")
        self.assertEqual(mention["body"], "Ada mentioned you in Plans")
        self.assertEqual(mention["icon"], "app.tavelmir.desktop")
        self.assertEqual(mention["hints"].get("desktop-entry"), "app.tavelmir.desktop")
        self.assertIn("default", [key for key, _ in mention["actions"]])
        self.assertIn({"close": notices["Reminder"]["id"]}, self.log_lines())
        self.assertEqual(self.reports("clicked"), [])

        # A click on the notification brings the covered window forward and tells the page.
        self.cover_window()
        self.call_fake("Invoke", mention["id"], "default")
        self.wait_for_report("clicked", title="Mention")
        harness.wait_for(lambda: self.active_window() == self.window, 20,
                         f"the shell's window to be active (active: {self.active_window()})")
        # Closed on the desktop: the page hears it, and nothing goes back to the service.
        self.call_fake("Close", mention["id"], 2)
        self.wait_for_report("closed", title="Mention")
        self.assertNotIn({"close": mention["id"]}, self.log_lines())

        # The next run knows the answer from the start and asks nothing. The page's own
        # request answers only after any dialog would have been answered.
        self.restart()
        self.assertEqual(self.wait_for_report("loaded")["permission"], "granted")
        self.click()
        self.assertEqual(self.wait_for_report("answer")["permission"], "granted")
        self.assertEqual(self.dialogs(), [])
        self.assertEqual(self.questions(), [])

    def test_permissions_notifications_refused_with_enter_are_not_asked_for_after_a_restart(self):
        self.start(NOTIFYING_PAGE)
        self.wait_for_report("loaded")
        self.click()
        self.answer("Return")  # the default button says no
        self.assertEqual(self.wait_for_report("answer")["permission"], "denied")
        self.restart()
        # The engine shows a refusal as "default" until the page asks (against
        # fingerprinting); the page's request then comes back denied without a dialog.
        self.assertEqual(self.wait_for_report("loaded")["permission"], "default")
        self.click()
        self.assertEqual(self.wait_for_report("answer")["permission"], "denied")
        self.assertEqual(self.questions(), [])
        self.assertEqual(self.notices(), [])

    def test_permissions_without_a_notification_service_the_page_hears_its_notice_closed(self):
        self.start(NOTIFYING_PAGE, notifications=False)
        self.wait_for_report("loaded")
        self.click()
        self.allow()
        self.wait_for_report("closed", title="Mention")
        self.wait_for_report("closed", title="Reminder")
        # What the page shows is not written anywhere instead.
        self.assertNotIn("Ada mentioned you", self.shell.error_output())
        # The shell goes on: the next run knows the answer.
        self.restart()
        self.wait_for_report("loaded")
        self.click()
        self.assertEqual(self.wait_for_report("answer")["permission"], "granted")

    # --- frames of other origins ----------------------------------------------------

    def framed_service_page(self, frame_script, page_script=""):
        """A service page whose top 200 pixels are a frame of another origin (another port)
        running `frame_script`, which reports to the service like the page; below the frame
        the page runs `page_script`. The frame reports "frame-loaded" once it has run."""
        frame = page(frame_script + '\nreport("frame-loaded");\n').replace(
            'fetch("/report?"', 'fetch("https://localhost:47443/report?"')

        class OtherOrigin(harness.QuietPageHandler):
            def do_GET(self):  # noqa: N802 - the base class's name
                self.send_page(frame.encode())

        other = harness.LocalHttpsServer(self.cert_dir, OtherOrigin)
        self.addCleanup(other.stop)
        other.start()
        return page(f"""
document.body.innerHTML = '<iframe src="https://127.0.0.1:{other.port}/frame" ' +
  'style="display:block;border:0;width:600px;height:200px"></iframe><p>Service</p>';
document.body.style.margin = "0";
""" + page_script)

    def test_permissions_a_frame_of_another_origin_is_denied_without_a_dialog(self):
        # Below the frame, a click asks for the page itself.
        self.start(self.framed_service_page("""
addEventListener("click", () => Promise.all([
  Notification.requestPermission().then((answer) =>
    report("frame-notifications", {permission: answer})),
  navigator.mediaDevices.getUserMedia({audio: true, video: true}).then(
    () => report("frame-media", {result: "granted"}),
    (error) => report("frame-media", {result: error.name})),
]));""", """
addEventListener("click", () => Notification.requestPermission().then((answer) =>
  report("main-notifications", {permission: answer})));
"""))
        self.wait_for_report("frame-loaded")
        self.click(y=50)
        self.assertEqual(self.wait_for_report("frame-notifications")["permission"], "denied")
        self.assertEqual(self.wait_for_report("frame-media")["result"], "NotAllowedError")
        # The barrier: the page's own request, made after the frame's were answered, opens
        # the one dialog there is.
        self.click(y=400)
        self.answer("Escape")
        self.assertEqual(self.wait_for_report("main-notifications")["permission"], "denied")
        self.assertEqual(self.questions(),
                         ['tavelmir ui: question "Tavelmir wants to show you notifications"'])
        # The engine refused the frame's requests itself: the shell heard only the page's.
        self.assertEqual([line for line in self.shell.error_output().splitlines()
                          if line.startswith("tavelmir ui: permission request ")],
                         ["tavelmir ui: permission request notifications from "
                          "https://localhost:47443"])

    def test_permissions_a_frames_clipboard_read_never_gets_the_services_kept_answer(self):
        """WebKitGTK raises a frame's clipboard read without its origin; the service's kept
        "allow" must not hand the frame the clipboard."""
        self.start_session(page=self.framed_service_page("""
addEventListener("click", () => navigator.clipboard.readText().then(
  (text) => report("frame-clipboard", {result: "read", text}),
  (error) => report("frame-clipboard", {result: error.name})));"""))
        # The user once let the service read the clipboard; that answer is kept.
        settings = Path(self.home_env["XDG_CONFIG_HOME"]) / "app.tavelmir.desktop"
        settings.mkdir(parents=True)
        kept = json.dumps({"version": 1, "origin": "https://localhost:47443",
                           "answers": {"clipboard-read": "allow"}})
        (settings / "permissions.json").write_text(kept)
        self.start_clipboard_owner("a password copied in another application")
        self.notices_log = self.scratch / "notifications.log"
        self.launch_shell()
        self.wait_for_report("frame-loaded")

        self.click(y=50)
        self.answer("Escape")
        self.assertEqual(self.wait_for_report("frame-clipboard")["result"], "NotAllowedError")
        # The question names no one: the asker may be any page in the window.
        self.assertEqual(self.questions(), ['tavelmir ui: question "A page in this window wants '
                                            'to read your clipboard"'])
        self.assertIn("tavelmir ui: permission request clipboard-read from an unknown origin",
                      self.shell.error_output())
        # Asked again the next time; this time the user lets it read.
        self.click(y=50)
        self.allow()
        report = self.wait_for_report("frame-clipboard", result="read")
        self.assertEqual(report["text"], "a password copied in another application")
        self.assertEqual(len(self.questions()), 2)
        # Neither answer was kept: the service's stays as it was.
        self.assertEqual((settings / "permissions.json").read_text(), kept)

    def start_clipboard_owner(self, text):
        """Another application on the display that owns the clipboard with `text`."""
        owner = subprocess.Popen(
            ["/usr/bin/python3", str(HERE / "clipboard_owner.py"), text],
            env=harness.session_env(self.display, self.home_env), stdout=subprocess.PIPE,
            text=True)
        self.addCleanup(owner.stdout.close)
        self.addCleanup(harness.stop_process, owner)
        self.assertEqual(owner.stdout.readline().strip(), "ready")

    # --- what the service never gets -----------------------------------------------

    def test_permissions_geolocation_is_denied_without_a_dialog(self):
        self.start(page("""
navigator.geolocation.getCurrentPosition(
  () => report("located"),
  (error) => report("not-located", {code: String(error.code)}));
"""))
        # The error comes only once the request has been answered: the barrier.
        self.assertEqual(self.wait_for_report("not-located")["code"], "1")  # PERMISSION_DENIED
        self.assertEqual(self.reports("located"), [])
        self.assertEqual(self.questions(), [])
        self.assertIn("tavelmir ui: permission request geolocation from https://localhost:47443",
                      self.shell.error_output())

    # --- cameras and microphones ----------------------------------------------------

    def test_permissions_camera_and_microphone_allowed_give_live_tracks_after_one_dialog(self):
        self.start(CAPTURING_PAGE)
        self.allow()
        first = self.wait_for_report("captured", round="1")
        self.assertEqual(first["tracks"], "audio:live,video:live")
        # The second capture needs no second dialog.
        self.assertEqual(self.wait_for_report("captured", round="2")["tracks"],
                         "audio:live,video:live")
        self.assertEqual(self.questions(),
                         ['tavelmir ui: question "Tavelmir wants to use your camera and microphone"'])

    def test_permissions_camera_and_microphone_refused_reject_and_are_not_asked_after_a_restart(self):
        self.start(CAPTURING_PAGE)
        self.answer("Return")
        self.assertEqual(self.wait_for_report("refused", round="1")["error"], "NotAllowedError")
        self.assertEqual(self.wait_for_report("refused", round="2")["error"], "NotAllowedError")
        self.assertEqual(len(self.questions()), 1)
        self.restart()
        self.assertEqual(self.wait_for_report("refused", round="1")["error"], "NotAllowedError")
        self.assertEqual(self.questions(), [])

    def test_permissions_a_dialog_dismissed_with_escape_denies_for_this_run_only(self):
        self.start(CAPTURING_PAGE)
        self.answer("Escape")
        self.assertEqual(self.wait_for_report("refused", round="1")["error"], "NotAllowedError")
        self.assertEqual(self.wait_for_report("refused", round="2")["error"], "NotAllowedError")
        self.assertEqual(len(self.questions()), 1)
        # Nothing was remembered: the next run asks again.
        self.restart()
        self.allow()
        self.assertEqual(self.wait_for_report("captured", round="1")["tracks"],
                         "audio:live,video:live")


if __name__ == "__main__":
    if "--list" not in sys.argv and os.environ.get("TAVELMIR_E2E_PRIVATE_BUS") != "1":
        # Again on a session bus of its own, which ends with the script.
        os.environ["TAVELMIR_E2E_PRIVATE_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    harness.main()
