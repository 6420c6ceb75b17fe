#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: a minimised window still delivers what the
service sends. The page, once hidden, shows a notification from a timer 30 s later, as a
chat page does for a reminder; the stand-in notification service must receive it.

Every case runs on a private session bus (the script starts itself again under
dbus-run-session) with tests/e2e/fake_notifications.py as the notification service.

Run: hidden_window_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
"""
import json
import os
import sys

import harness

TIMER_SECONDS = 30

REMINDER_PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>Chat</title>
</head><body><p>Chat</p><script>
function report(event, details = {{}}) {{
  return fetch("/report?" + new URLSearchParams({{event, ...details}}), {{mode: "no-cors"}});
}}
let armed = false;
document.addEventListener("visibilitychange", () => {{
  report("visibility", {{state: document.visibilityState}});
  if (document.visibilityState !== "hidden" || armed) return;
  armed = true;
  setTimeout(() => {{
    const notice = new Notification("Reminder", {{body: "Stand-up now"}});
    notice.onshow = () => report("shown");
  }}, {TIMER_SECONDS * 1000});
}});
report("loaded", {{permission: Notification.permission}});
</script></body></html>"""


class HiddenWindowTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_hidden_"

    def test_a_minimised_window_still_shows_a_notification_from_a_timer(self):
        self.start_session(page=REMINDER_PAGE)
        self.allow_service_notifications()
        notices = self.scratch / "notifications.log"
        self.start_fake_notifications(notices)
        shell = self.launch()
        window = shell.wait_for_window()
        loaded = harness.wait_for(lambda: self.reports("loaded"), 30, "the page to load")[0]
        self.assertEqual(loaded["permission"], "granted")

        self.display.run("xdotool", "windowminimize", "--sync", window)
        harness.wait_for(lambda: any(r["state"] == "hidden" for r in self.reports("visibility")),
                         20, "the page to learn that it is hidden")

        def reminder():
            if not notices.exists():
                return None
            shown = [json.loads(line) for line in notices.read_text().splitlines()]
            return next((n for n in shown if n.get("summary") == "Reminder"), None)
        notice = harness.wait_for(reminder, TIMER_SECONDS + 30,
                                  "the reminder to reach the notification service")
        self.assertEqual(notice["body"], "Stand-up now")
        self.assertIsNone(shell.process.poll(), "the shell keeps running")


if __name__ == "__main__":
    if "--list" not in sys.argv and os.environ.get("TAVELMIR_E2E_PRIVATE_BUS") != "1":
        # Again on a session bus of its own, which ends with the script.
        os.environ["TAVELMIR_E2E_PRIVATE_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    harness.main()
