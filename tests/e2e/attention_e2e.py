#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: the unread count in the service page's
title reaches the dock (com.canonical.Unity.LauncherEntry on the session bus), and the window
asks for attention (the urgency hint, the dock's urgent flag) when the count rises or the page
shows a notification while another window is in front; coming to the front ends the asking.
Without a session bus the shell runs as before.

Every case runs on a private session bus (the script starts itself again under
dbus-run-session) with tests/e2e/launcher_listener.py logging every Update signal. The
page moves its title on the window's blur and focus events, so each step follows the window
manager's focus rather than a timer.

Run: attention_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
"""
import json
import os
import subprocess
import sys
from pathlib import Path

import harness

HERE = Path(__file__).resolve().parent
APP_URI = "application://app.tavelmir.desktop.desktop"

REPORT = """
function report(event, details = {}) {
  return fetch("/report?" + new URLSearchParams({event, ...details}), {mode: "no-cors"});
}
"""

# "(3) Inbox" at load; behind another window one more; back in front the count is read.
COUNTING_PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>(3) Inbox</title>
</head><body><p>Inbox</p><script>{REPORT}
let blurred = false;
addEventListener("blur", () => {{
  blurred = true;
  document.title = "(4) Inbox";
  report("blurred");
}});
addEventListener("focus", () => {{
  if (!blurred) return;
  document.title = "Inbox";
  report("focused");
}});
report("loaded", {{badge: typeof navigator.setAppBadge}});
</script></body></html>"""

# The count stays; behind another window the page shows a notification.
NOTIFYING_PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>(2) Chat</title>
</head><body><p>Chat</p><script>{REPORT}
addEventListener("blur", () => {{
  const notice = new Notification("Mention", {{body: "Ada mentioned you"}});
  notice.onshow = () => report("shown");
}});
report("loaded", {{permission: Notification.permission}});
</script></body></html>"""


class AttentionTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_"

    def start_listener(self):
        self.updates_log = self.scratch / "launcher.log"
        listener = subprocess.Popen(
            ["/usr/bin/python3", str(HERE / "launcher_listener.py"), str(self.updates_log)],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(listener.stdout.close)
        self.addCleanup(harness.stop_process, listener)
        self.assertEqual(listener.stdout.readline().strip(), "ready")

    def launch_shell(self, env=None):
        self.shell = self.launch(env={"TAVELMIR_UI_TRACE": "1", **(env or {})})
        self.window = self.shell.wait_for_window()

    def updates(self):
        if not self.updates_log.exists():
            return []
        return [json.loads(line) for line in self.updates_log.read_text().splitlines()]

    def wait_for_update(self, timeout=20, **expected):
        """The first Update since the last one waited for that has the expected values."""
        seen = getattr(self, "updates_seen", 0)

        def found():
            fresh = self.updates()[seen:]
            for index, update in enumerate(fresh):
                if all(update.get(key.replace("_", "-")) == value
                       for key, value in expected.items()):
                    return seen + index + 1, update
            return None
        self.updates_seen, update = harness.wait_for(
            found, timeout, f"an Update with {expected} (so far: {self.updates()}; shell: "
            f"{self.shell.error_output()[-1500:]})")
        self.assertEqual(update["app"], APP_URI)
        return update

    def urgent(self):
        hints = self.display.run("xprop", "-id", self.window, "WM_HINTS")
        return "urgen" in hints.lower()

    def wait_for_report(self, event, timeout=30):
        return harness.wait_for(lambda: self.reports(event), timeout,
                                f"the page's {event} (shell: "
                                f"{self.shell.error_output()[-1500:]})")[0]

    def bring_shell_to_front(self):
        self.display.run("xdotool", "windowactivate", "--sync", self.window, check=False)
        harness.wait_for(lambda: self.active_window() == self.window, 15,
                         f"the shell's window to be active (active: {self.active_window()})")

    def test_attention_the_title_count_reaches_the_dock_and_a_rise_behind_another_window_asks(
            self):
        self.start_session(page=COUNTING_PAGE)
        self.start_listener()
        self.launch_shell()
        # The title is the count's only source while the engine keeps the Badging API from
        # pages; should it offer navigator.setAppBadge, the shell must take that too.
        self.assertEqual(self.wait_for_report("loaded")["badge"], "undefined")
        self.wait_for_update(count=3, count_visible=True)
        self.bring_shell_to_front()
        harness.wait_for(lambda: not self.urgent(), 10, "no urgency while in front")

        # Behind another window the count rises: the window and the dock ask for attention.
        self.cover_window()
        self.wait_for_report("blurred")
        self.wait_for_update(count=4, count_visible=True)
        self.wait_for_update(count=4, urgent=True)
        harness.wait_for(self.urgent, 10, "the urgency hint on the shell's window")

        # In front again: the asking ends, and the page's title without a count clears it.
        self.bring_shell_to_front()
        self.wait_for_update(urgent=False)
        harness.wait_for(lambda: not self.urgent(), 10, "the urgency hint to be cleared")
        self.wait_for_report("focused")
        self.wait_for_update(count=0, count_visible=False)
        self.assertEqual(self.display.run("xdotool", "getwindowname", self.window).strip(),
                         "Tavelmir", "the window's own title stays the shell's")

    def test_attention_a_notification_behind_another_window_asks(self):
        self.start_session(page=NOTIFYING_PAGE)
        self.allow_service_notifications()
        self.start_fake_notifications(self.scratch / "notifications.log")
        self.start_listener()
        self.launch_shell()
        self.assertEqual(self.wait_for_report("loaded")["permission"], "granted")
        self.bring_shell_to_front()
        harness.wait_for(lambda: not self.urgent(), 10, "no urgency while in front")

        self.cover_window()
        self.wait_for_report("shown")
        harness.wait_for(self.urgent, 10, "the urgency hint on the shell's window")
        self.wait_for_update(count=2, urgent=True)
        self.bring_shell_to_front()
        harness.wait_for(lambda: not self.urgent(), 10, "the urgency hint to be cleared")

    def test_attention_without_a_session_bus_the_shell_runs_on(self):
        self.start_session(page=COUNTING_PAGE)
        self.launch_shell(env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"})
        self.wait_for_report("loaded")
        harness.wait_for(lambda: "tavelmir ui: unread 3" in self.shell.error_output(), 20,
                         "the count taken from the title")
        self.cover_window()
        self.wait_for_report("blurred")
        harness.wait_for(self.urgent, 10, "the urgency hint, which needs no bus")
        self.assertIsNone(self.shell.process.poll(), "the shell is still running")


if __name__ == "__main__":
    if "--list" not in sys.argv and os.environ.get("TAVELMIR_E2E_PRIVATE_BUS") != "1":
        # Again on a session bus of its own, which ends with the script.
        os.environ["TAVELMIR_E2E_PRIVATE_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    harness.main()
