#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: downloads land in the user's Downloads
folder, whole, under safe names, never over another file, and the user is told through the
desktop's notification service; printing the page gives a PDF with its text.

Every case runs on a private session bus (the script starts itself again under
dbus-run-session) with tests/e2e/fake_notifications.py as the notification service, and a
Downloads folder of its own (XDG_DOWNLOAD_DIR). The links are followed with real clicks, as
the user's gestures; the page's own downloads come from its script.

Run: downloads_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
"""
import json
import os
import signal
import subprocess
import sys
import time
import urllib.parse
from pathlib import Path

import harness

HERE = Path(__file__).resolve().parent
ROW = 50  # the height of each link on the test page, in pixels
# Seconds between a page's two downloads of its own: longer than a quiet period after which a
# limit by time would let the second through (download_limiter.h waits for the user instead).
SECOND_DOWNLOAD_DELAY = 11
BLOB_TEXT = "Notes made by the page\nline two: \u00e9t\u00e9\n"


def download_bytes(size):
    """What the test service sends for /download?size=SIZE (tools/local_service.py)."""
    return bytes((i * 7 + i // 256) % 256 for i in range(size))


def attachment(name, size):
    query = urllib.parse.urlencode({"disposition": f'attachment; filename="{name}"',
                                    "size": size})
    return f"/download/file?{query}"


def raw_attachment(parameters, size):
    query = urllib.parse.urlencode({"disposition": f"attachment; {parameters}", "size": size})
    return f"/download/file?{query}"


def page(links, script=""):
    """A page with one link per row, ROW pixels high from the top; `links` are (href, download
    attribute or None) pairs; "BLOB" as an href is a Blob of BLOB_TEXT made by the page."""
    rows = []
    for index, (href, download) in enumerate(links):
        attribute = f' download="{download}"' if download is not None else ""
        rows.append(f'<a id="link{index}" href="{href}"{attribute}>link {index}</a>')
    return f"""<!doctype html><html><head><meta charset="utf-8"><title>Downloads</title>
<style>body {{ margin: 0; font: 16px sans-serif; }}
a {{ display: block; height: {ROW}px; line-height: {ROW}px; padding-left: 10px; }}</style>
</head><body>{"".join(rows)}
<script>
const blob = URL.createObjectURL(new Blob([{json.dumps(BLOB_TEXT)}], {{type: "text/plain"}}));
for (const a of document.querySelectorAll("a")) {{
  if (a.getAttribute("href") === "BLOB") a.href = blob;
}}
{script}
</script></body></html>"""


SCRIPT_TEXT = "#!/bin/sh\necho run\n"


class OtherOrigin(harness.QuietPageHandler):
    """Another host: /attachment is a CSV file to save, any other path `page`."""
    page = b""

    def do_GET(self):  # noqa: N802 - the base class's name
        if self.path.startswith("/attachment"):
            body = download_bytes(3000)
            self.send_response(200)
            self.send_header("Content-Type", "text/csv")
            self.send_header("Content-Disposition", 'attachment; filename="other.csv"')
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_page(self.page)


def i_done(case):
    return any("event=loop-done" in r[0] for r in case.service.requests())


class DownloadsTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_"

    def start(self, links, script="", notifications=True, folder="Downloads"):
        self.start_session(page=page(links, script))
        self.downloads = self.scratch / "home" / folder
        self.downloads.mkdir()
        self.record_opened_files()
        self.notices_log = self.scratch / "notifications.log"
        if notifications:
            self.start_fake_notifications(self.notices_log)
        self.shell = self.launch(env={"XDG_DOWNLOAD_DIR": str(self.downloads)})
        self.window = self.shell.wait_for_window()
        self.service.wait_for_request("GET / ")
        time.sleep(1.0)  # the page's script has run

    def invoke(self, notification_id, key):
        """Picks an action of a notice, as the user would in the notification."""
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                        "--object-path", "/org/freedesktop/Notifications", "--method",
                        "app.tavelmir.test.Notifications.Invoke", str(notification_id), key],
                       check=True, capture_output=True, timeout=20)

    def record_opened_files(self):
        """Makes the URL recorder the default handler for CSV files and folders too."""
        applications = Path(self.home_env["XDG_DATA_HOME"]) / "applications"
        entry = applications / "tavelmir-test-recorder.desktop"
        entry.write_text(entry.read_text().replace("MimeType=", "MimeType=text/csv;inode/directory;"))
        with open(Path(self.home_env["XDG_CONFIG_HOME"]) / "mimeapps.list", "a") as mimeapps:
            mimeapps.write("text/csv=tavelmir-test-recorder.desktop\n"
                           "inode/directory=tavelmir-test-recorder.desktop\n")

    def other_origin(self, frame_page=b""):
        """Starts another host's server; its origin."""
        handler = type("Handler", (OtherOrigin,), {"page": frame_page})
        other = harness.LocalHttpsServer(self.cert_dir, handler)
        self.addCleanup(other.stop)
        other.start()
        return f"https://127.0.0.1:{other.port}"

    def held_back_notices(self):
        return [n for n in self.notices() if n["summary"].startswith("Download not saved")]

    def click_row(self, index):
        x, y, _, _ = harness.client_geometry(self.display, self.window)
        self.display.run("xdotool", "mousemove", "--sync", str(x + 20),
                         str(y + ROW * index + ROW // 2))
        self.display.run("xdotool", "click", "1")

    def notices(self):
        if not self.notices_log.exists():
            return []
        lines = [json.loads(line) for line in self.notices_log.read_text().splitlines()]
        return [line for line in lines if "summary" in line]

    def files(self):
        return sorted(p.name for p in self.downloads.iterdir())

    def complete_files(self):
        """The files saved so far, not the hidden ones still being written."""
        return [name for name in self.files() if not name.startswith(".")]

    def wait_for_files(self, count, timeout=30):
        return harness.wait_for(lambda: (lambda f: f if len(f) >= count else None)(
                                    self.complete_files()),
                                timeout, f"{count} file(s) in the Downloads folder "
                                f"(there: {self.files()}; shell: {self.shell.error_output()})")

    def wait_for_notices(self, count, timeout=30):
        return harness.wait_for(lambda: (lambda n: n if len(n) >= count else None)(self.notices()),
                                timeout, f"{count} notification(s)")

    def assert_file(self, name, data):
        path = self.downloads / name
        self.assertEqual(path.read_bytes(), data, name)
        self.assertEqual(path.stat().st_mode & 0o111, 0, f"{name} is not executable")

    def test_downloads_attachments_octet_streams_and_page_blobs_land_whole_and_side_by_side(self):
        self.start([(attachment("report.csv", 5000), None),
                    ("/download/data.bin?size=70000", None),
                    ("BLOB", "notes.txt")])
        self.click_row(0)
        self.wait_for_files(1)
        self.click_row(0)
        self.wait_for_files(2)
        self.click_row(1)
        self.wait_for_files(3)
        self.click_row(2)
        self.wait_for_files(4)
        self.wait_for_notices(4)
        time.sleep(1.0)  # anything more would be here by now
        notices = self.notices()
        self.assertEqual(self.files(), ["data.bin", "notes.txt", "report (1).csv", "report.csv"])
        self.assert_file("report.csv", download_bytes(5000))
        self.assert_file("report (1).csv", download_bytes(5000))
        self.assert_file("data.bin", download_bytes(70000))
        self.assert_file("notes.txt", BLOB_TEXT.encode())
        self.assertEqual(sorted(n["summary"] for n in notices),
                         ["Downloaded data.bin", "Downloaded notes.txt",
                          "Downloaded report (1).csv", "Downloaded report.csv"])
        for notice in notices:
            self.assertEqual([key for key, _ in notice["actions"]], ["open", "folder"])
        self.assertEqual(harness.recorded_urls(self.opened_log), [], "nothing handed out")

        # The notice's actions open the file, and the folder, with the default handler.
        by_summary = {n["summary"]: n["id"] for n in notices}
        self.invoke(by_summary["Downloaded report (1).csv"], "open")
        harness.wait_for(lambda: harness.recorded_urls(self.opened_log), 30, "the file opened")
        self.invoke(by_summary["Downloaded notes.txt"], "folder")
        harness.wait_for(lambda: len(harness.recorded_urls(self.opened_log)) == 2, 30,
                         "the folder opened")
        self.assertEqual(harness.recorded_urls(self.opened_log),
                         [str(self.downloads / "report (1).csv"), str(self.downloads)])

    def test_downloads_a_dropped_connection_leaves_no_file_and_a_failure_notice(self):
        self.start([("/download/big.bin?size=4000000&drop=1", None)])
        self.click_row(0)
        self.wait_for_notices(1)
        time.sleep(1.0)  # a second notice (a "Downloaded" one, say) would be here by now
        notices = self.notices()
        self.assertEqual(len(notices), 1, notices)
        self.assertTrue(notices[0]["summary"].startswith("Download failed"), notices[0])
        self.assertEqual(self.files(), [], "no partial file")

    def test_downloads_hostile_names_land_safely_inside_the_folder(self):
        long_name = "\u00e9" * 150 + ".txt"  # 304 bytes
        self.start([(attachment("../../.bashrc", 10), None),
                    (attachment("CON.txt", 11), None),
                    (attachment(long_name, 12), None),
                    (raw_attachment("filename*=UTF-8''line%0Aone.txt", 13), None)])
        for row in range(4):
            self.click_row(row)
            self.wait_for_files(row + 1)
        self.wait_for_notices(4)
        time.sleep(1.0)
        names = self.files()
        self.assertEqual(len(names), 4, names)
        for name in names:
            self.assertFalse(name.startswith("."), name)
            self.assertNotIn("\n", name)
            self.assertLessEqual(len(name.encode()), 255, name)
        self.assertIn("_CON.txt", names)
        self.assertIn("line_one.txt", names)
        self.assertFalse((self.scratch / ".bashrc").exists())
        self.assertFalse((self.scratch / "home" / ".bashrc").exists())
        long_saved = [n for n in names if n.startswith("\u00e9")]
        self.assertEqual(len(long_saved), 1, names)
        self.assertTrue(long_saved[0].endswith(".txt"))
        self.assert_file(long_saved[0], download_bytes(12))

    def test_downloads_a_page_that_downloads_in_a_loop_gets_one_file(self):
        # One after another (clicks in one go would replace each other's navigation).
        script = """
let i = 0;
const timer = setInterval(() => {
  const a = document.createElement("a");
  a.href = blob; a.download = "loop" + i + ".txt";
  document.body.appendChild(a); a.click();
  if (++i === 20) { clearInterval(timer); fetch("/report?event=loop-done"); }
}, 100);"""
        self.start([("BLOB", "clicked.txt")], script)
        harness.wait_for(lambda: len([r for r in self.service.requests()]) and i_done(self), 10,
                         "the page's loop")
        self.assertEqual(self.files(), ["loop0.txt"])
        # Not without a word: the latest one held back is named, with the count before it.
        harness.wait_for(lambda: any(n["summary"] == "Download not saved: loop19.txt" and
                                     "18 earlier downloads" in n["body"]
                                     for n in self.held_back_notices()), 30,
                         "the notice of the last download held back")
        # The user's own click still downloads.
        self.click_row(0)
        self.wait_for_files(2)
        self.assertEqual(self.files(), ["clicked.txt", "loop0.txt"])

    def test_downloads_from_a_frame_of_another_origin_land_and_nothing_is_handed_out(self):
        origin = self.other_origin(page([("BLOB", "frame-notes.txt")]).encode())
        # A frame the user clicks a download link in, and one whose own address is a file.
        script = f"""
document.body.innerHTML = '<iframe src="{origin}/frame" style="display:block;border:0;' +
  'width:400px;height:{ROW * 2}px"></iframe><iframe src="{origin}/attachment"></iframe>';"""
        self.start([], script)
        self.wait_for_files(1)  # the frame's own file, which the page started by itself
        self.click_row(0)
        self.wait_for_files(2)
        self.wait_for_notices(2)
        self.assertEqual(self.files(), ["frame-notes.txt", "other.csv"])
        self.assert_file("frame-notes.txt", BLOB_TEXT.encode())
        self.assert_file("other.csv", download_bytes(3000))
        self.assertEqual(harness.recorded_urls(self.opened_log), [], "nothing handed out")

    def test_downloads_without_a_notification_service_a_line_goes_to_standard_error(self):
        self.start([(attachment("report.csv", 100), None)], notifications=False)
        self.click_row(0)
        self.wait_for_files(1)
        harness.wait_for(lambda: "Downloaded report.csv" in self.shell.error_output(), 30,
                         "the line on standard error")
        self.assert_file("report.csv", download_bytes(100))

    def test_downloads_each_export_made_after_a_click_and_a_fetch_lands(self):
        # The usual "Export": a click, a fetch, a Blob, a link clicked by script, long after
        # the click's own event.
        script = """
let exports = 0;
document.getElementById("link0").addEventListener("click", async (event) => {
  event.preventDefault();
  const data = await (await fetch("/download/export?size=300")).blob();
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const a = document.createElement("a");
  a.href = URL.createObjectURL(data);
  a.download = "export" + ++exports + ".csv";
  document.body.appendChild(a);
  a.click();
});"""
        self.start([("#", None)], script)
        self.click_row(0)
        self.wait_for_files(1)
        self.click_row(0)  # well within the page's old quiet period
        self.wait_for_files(2)
        self.assertEqual(self.files(), ["export1.csv", "export2.csv"])
        self.assert_file("export2.csv", download_bytes(300))
        self.assertEqual(self.held_back_notices(), [])

    def test_downloads_a_second_download_the_page_starts_waits_for_the_user_in_a_notice(self):
        # The page's first file by itself goes ahead; the next, however late, waits for the
        # user.
        script = f"""
function save(name) {{
  const a = document.createElement("a");
  a.href = blob; a.download = name;
  document.body.appendChild(a); a.click();
}}
save("first.txt");
setTimeout(() => save("second.txt"), {SECOND_DOWNLOAD_DELAY * 1000});"""
        self.start([], script)
        self.wait_for_files(1)
        notice = harness.wait_for(lambda: (self.held_back_notices() or [None])[0],
                                  SECOND_DOWNLOAD_DELAY + 30, "the notice of the download held back")
        self.assertEqual(notice["summary"], "Download not saved: second.txt")
        self.assertEqual(notice["actions"], [["download", "Download"]])
        time.sleep(1.0)
        self.assertEqual(self.files(), ["first.txt"])
        # Its action saves it, as the user's.
        self.invoke(notice["id"], "download")
        harness.wait_for(lambda: "second.txt" in self.files(), 30, "second.txt, complete")
        self.assertEqual(self.files(), ["first.txt", "second.txt"])
        self.assert_file("second.txt", BLOB_TEXT.encode())

    def test_downloads_one_click_lets_one_download_through(self):
        script = """
document.getElementById("link0").addEventListener("click", (event) => {
  event.preventDefault();
  for (let i = 1; i <= 3; ++i) {
    setTimeout(() => {
      const a = document.createElement("a");
      a.href = blob; a.download = "burst" + i + ".txt";
      document.body.appendChild(a); a.click();
      if (i === 3) fetch("/report?event=burst-done");
    }, 300 * i);
  }
});"""
        self.start([("#", None)], script)
        self.click_row(0)
        self.service.wait_for_request("GET /report?event=burst-done")
        notices = harness.wait_for(
            lambda: (lambda n: n if n and n[-1]["summary"].endswith("burst3.txt") else None)(
                self.held_back_notices()), 30, "the notice of the last download held back")
        time.sleep(1.0)
        self.assertEqual(self.files(), ["burst1.txt"])
        self.assertIn("1 earlier download was not saved either", notices[-1]["body"])

    def test_downloads_a_program_is_shown_in_its_folder_and_never_opened(self):
        # A script by its name, and one by its content only.
        script = f"""
document.getElementById("link1").href =
  URL.createObjectURL(new Blob([{json.dumps(SCRIPT_TEXT)}], {{type: "application/octet-stream"}}));"""
        self.start([(attachment("Install.SH", 40), None), ("SCRIPT", "tool")], script)
        self.click_row(0)
        self.wait_for_files(1)
        self.click_row(1)
        self.wait_for_files(2)
        notices = self.wait_for_notices(2)
        by_summary = {n["summary"]: n for n in notices}
        self.assertEqual(set(by_summary), {"Downloaded Install.SH", "Downloaded tool"})
        for notice in notices:
            self.assertEqual(notice["actions"], [["folder", "Show in folder"]], notice)
        self.invoke(by_summary["Downloaded Install.SH"]["id"], "open")
        self.invoke(by_summary["Downloaded tool"]["id"], "default")
        harness.wait_for(lambda: len(harness.recorded_urls(self.opened_log)) == 2, 30,
                         "the folder shown twice")
        self.assertEqual(harness.recorded_urls(self.opened_log), [str(self.downloads)] * 2)

    def test_downloads_only_the_notification_service_picks_an_action(self):
        self.start([(attachment("report.csv", 100), None)])
        self.click_row(0)
        notice = self.wait_for_notices(1)[0]
        # Another program on the session bus claims the user picked "Open".
        subprocess.run(["gdbus", "emit", "--session", "--object-path",
                        "/org/freedesktop/Notifications", "--signal",
                        "org.freedesktop.Notifications.ActionInvoked",
                        f"uint32 {notice['id']}", "'open'"],
                       check=True, capture_output=True, timeout=20)
        time.sleep(2.0)
        self.assertEqual(harness.recorded_urls(self.opened_log), [], "nothing opened")
        self.invoke(notice["id"], "open")
        harness.wait_for(lambda: harness.recorded_urls(self.opened_log), 30, "the file opened")
        self.assertEqual(harness.recorded_urls(self.opened_log),
                         [str(self.downloads / "report.csv")])

    def test_downloads_a_folder_name_that_is_not_utf8_gives_way_to_the_home_folder(self):
        # WebKit cannot write into it; the file lands at home and the notice says where.
        folder = os.fsdecode(b"Downl\xf6ads")  # Latin-1, as an old system named it
        self.start([(attachment("report.csv", 100), None)], folder=folder)
        self.click_row(0)
        home = self.scratch / "home"
        harness.wait_for(lambda: (home / "report.csv").exists(), 30, "the file at home")
        notice = self.wait_for_notices(1)[0]
        self.assertEqual(notice["summary"], "Downloaded report.csv")
        self.assertEqual(notice["body"], str(home / "report.csv"))
        self.assertEqual((home / "report.csv").read_bytes(), download_bytes(100))
        self.assertEqual(self.files(), [])

    def test_downloads_a_file_the_page_sends_the_main_frame_to_is_held_to_its_policy(self):
        # No gesture, another host: handed out as a link would be, never saved.
        origin = self.other_origin()
        self.start([], f'setTimeout(() => {{ location.href = "{origin}/attachment"; }}, 300);')
        harness.wait_for(lambda: harness.recorded_urls(self.opened_log), 30, "the link handed out")
        time.sleep(1.0)
        self.assertEqual(harness.recorded_urls(self.opened_log), [f"{origin}/attachment"])
        self.assertEqual(self.files(), [])


PRINTED_TEXT = "Quarterly figures 4711"


class PrintingTest(harness.ShellTestCase):
    """window.print() and Ctrl+P open GTK's print dialog over the window; its file printer
    writes output.pdf into the Documents folder of the test's home."""

    CTEST_PREFIX = "e2e_"

    def start(self, script):
        self.start_session(page=f"""<!doctype html><html><head>
<meta charset="utf-8"><title>Printing</title></head><body><p>{PRINTED_TEXT}</p>
<script>{script}</script></body></html>""")
        home = Path(self.home_env["HOME"])
        self.documents = home / "Documents"
        self.documents.mkdir()
        (Path(self.home_env["XDG_CONFIG_HOME"]) / "user-dirs.dirs").write_text(
            'XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
        self.shell = self.launch()
        self.window = self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=ready")

    def print_dialog(self, timeout=20):
        def find():
            out = self.display.run("xdotool", "search", "--onlyvisible", "--name", "^Print$",
                                   check=False)
            return out.split()[0] if out.split() else None
        return harness.wait_for(find, timeout, "the print dialog")

    def assert_parented_to_the_shell(self, dialog):
        out = self.display.run("xprop", "-id", dialog, "WM_TRANSIENT_FOR")
        self.assertIn(f"window id # {hex(int(self.window))}", out)

    def test_printing_window_print_opens_the_dialog_over_the_window_and_prints_the_page(self):
        self.start('addEventListener("load", () => { fetch("/report?event=ready"); '
                   'setTimeout(() => window.print(), 300); });')
        dialog = self.print_dialog()
        self.assert_parented_to_the_shell(dialog)
        # The one printer here is GTK's file printer: select it, then Print (Alt+P).
        self.display.run("xdotool", "windowactivate", "--sync", dialog, check=False)
        self.display.run("xdotool", "key", "--clearmodifiers", "Down")
        time.sleep(0.5)
        self.display.run("xdotool", "key", "--clearmodifiers", "alt+p")
        pdf = self.documents / "output.pdf"
        harness.wait_for(lambda: pdf.exists() and pdf.stat().st_size > 0, 30, "the PDF file")
        time.sleep(1.0)  # written to its end
        text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True,
                              timeout=60, check=True).stdout
        self.assertIn("Quarterly", text)
        self.assertIn("4711", text)

    def test_printing_ctrl_p_opens_the_dialog_unless_the_page_takes_the_key(self):
        self.start("""
let taking = false;
addEventListener("keydown", (event) => {
  if (taking && event.ctrlKey && event.key === "p") {
    event.preventDefault();
    fetch("/report?event=page-took-ctrl-p");
  } else if (taking && event.key === "w") {
    fetch("/report?event=page-saw-w").then(() => window.print());
  }
});
addEventListener("load", () => fetch("/report?event=ready"));
addEventListener("click", () => { taking = true; fetch("/report?event=taking"); });""")
        self.display.run("xdotool", "windowactivate", "--sync", self.window, check=False)
        self.display.run("xdotool", "key", "--clearmodifiers", "ctrl+p")
        dialog = self.print_dialog()
        self.assert_parented_to_the_shell(dialog)
        self.display.run("xdotool", "key", "--clearmodifiers", "Escape")
        harness.wait_for(lambda: not self.display.run(
            "xdotool", "search", "--onlyvisible", "--name", "^Print$", check=False).split(),
            20, "the dialog to close")

        # A page that handles Ctrl+P itself keeps it.
        x, y, _, _ = harness.client_geometry(self.display, self.window)
        self.display.run("xdotool", "mousemove", "--sync", str(x + 50), str(y + 50))
        self.display.run("xdotool", "click", "1")
        self.service.wait_for_request("GET /report?event=taking")
        self.display.run("xdotool", "key", "--clearmodifiers", "ctrl+p")
        self.service.wait_for_request("GET /report?event=page-took-ctrl-p")
        # The barrier: a dialog opened by Ctrl+P would have taken the next key from the page.
        # The page sees it and opens the one dialog there must be.
        self.display.run("xdotool", "key", "--clearmodifiers", "w")
        self.service.wait_for_request("GET /report?event=page-saw-w")
        self.print_dialog()
        self.assertEqual(len(self.display.run("xdotool", "search", "--onlyvisible", "--name",
                                              "^Print$", check=False).split()), 1)

    def no_print_dialog(self):
        return not self.display.run("xdotool", "search", "--onlyvisible", "--name", "^Print$",
                                    check=False).split()

    def close_print_dialog(self, dialog):
        self.display.run("xdotool", "windowactivate", "--sync", dialog, check=False)
        self.display.run("xdotool", "key", "--clearmodifiers", "Escape")
        harness.wait_for(self.no_print_dialog, 20, "the dialog to close")

    def test_printing_a_page_calling_print_again_and_again_gets_one_dialog_until_a_click(self):
        # window.print() returns once its dialog is closed, or at once when refused.
        self.start("""
function report(event, n) { return fetch("/report?event=" + event + "&n=" + n); }
addEventListener("load", () => {
  fetch("/report?event=ready");
  setTimeout(() => {
    window.print();
    report("returned", 1);
    let n = 1;
    const again = setInterval(() => {
      window.print();
      report("returned", ++n);
      if (n === 5) clearInterval(again);
    }, 200);
  }, 300);
});
addEventListener("click", () => { window.print(); report("click-returned", 1); });""")
        self.close_print_dialog(self.print_dialog())
        harness.wait_for(lambda: len(self.reports("returned")) == 5, 30,
                         "the page's later calls to return with no dialog")
        self.assertTrue(self.no_print_dialog(), "a later call opened the dialog")
        # The user's click vouches for the page's call.
        x, y, _, _ = harness.client_geometry(self.display, self.window)
        self.display.run("xdotool", "mousemove", "--sync", str(x + 50), str(y + 50))
        self.display.run("xdotool", "click", "1")
        self.close_print_dialog(self.print_dialog())
        harness.wait_for(lambda: self.reports("click-returned"), 30, "the click's call to end")

    def test_printing_the_session_ends_while_the_print_dialog_is_open(self):
        self.start('addEventListener("load", () => { fetch("/report?event=ready"); '
                   'setTimeout(() => window.print(), 300); });')
        self.print_dialog()
        state_file = (Path(self.home_env["XDG_CONFIG_HOME"]) / "app.tavelmir.desktop"
                      / ".window-state.json")
        # The dialog runs a loop of its own: the end must not wait for the user to close it.
        self.assertEqual(self.shell.terminate(timeout=20), 128 + signal.SIGTERM)
        self.assertTrue(state_file.exists(), "the window state was not saved")


if __name__ == "__main__":
    if "--list" not in sys.argv and os.environ.get("TAVELMIR_E2E_PRIVATE_BUS") != "1":
        # Again on a session bus of its own, which ends with the script.
        os.environ["TAVELMIR_E2E_PRIVATE_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    harness.main()
