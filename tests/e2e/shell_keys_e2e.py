#!/usr/bin/python3
"""The keys the shell acts on in the real tavelmir-desktop under Xvfb + openbox: reload (also
of a page stuck in an endless script), find in page, and the spell checker. Keys are typed
with xdotool into the focused window; the find bar's label and the context menu's spelling
guesses are read from the shell's UI trace (TAVELMIR_UI_TRACE=1) on its stderr.

Run: shell_keys_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
The shell must be built for https://localhost:47443 with DIR/cert.pem as its trusted test
certificate.
"""
import os
import re
import signal
import time

import harness

CRASH_LIMIT = 3  # crashes within a minute after which the shell shows its own page
LINK_BLUE = "#2450D8"  # the link on the shell's own page, in the sessions' light theme
TRACE = {"TAVELMIR_UI_TRACE": "1"}
# Locale variables that name no language; a case sets the one it needs.
NO_LOCALE = {"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": "C.UTF-8"}

# Loads, reports it, then spins in an endless script: the web process stops answering.
SPINNING_PAGE = """<!doctype html>
<html><body style="background:#ffffff"><p>spinning</p>
<script>
addEventListener("load", () => {
  fetch("/report?event=load", { cache: "no-store" })
    .then(() => setTimeout(() => { for (;;) {} }, 200));
});
</script></body></html>
"""

# A mail or editor page with reload keys of its own (Ctrl+R "reply", F5 "run"): it keeps
# each, then works on it for 4 s at once, long enough for WebKit to report the page
# unresponsive meanwhile; what was typed stays in the field only while the page lives.
OWN_RELOAD_KEYS_PAGE = """<!doctype html>
<html><body style="background:#ffffff"><textarea id="draft">unsaved draft</textarea>
<script>
addEventListener("load", () => fetch("/report?event=load", { cache: "no-store" }));
addEventListener("keydown", (e) => {
  if (e.key !== "F5" && !(e.ctrlKey && e.key === "r")) return;
  e.preventDefault();
  const until = Date.now() + 4000;
  while (Date.now() < until) {}
  fetch("/report?event=worked&key=" + encodeURIComponent(e.key) + "&draft=" +
    encodeURIComponent(document.getElementById("draft").value), { cache: "no-store" });
});
</script></body></html>
"""

# The word "lantern" three times; every key that reaches the page goes back as a beacon.
FIND_PAGE = """<!doctype html>
<html><body style="background:#ffffff; font: 20px sans-serif">
<p>A lantern in the hall.</p><p>Another lantern by the door.</p><p>The last lantern.</p>
<script>
addEventListener("load", () => fetch("/report?event=load", { cache: "no-store" }));
addEventListener("keydown", (e) => fetch("/report?event=key&key=" +
  encodeURIComponent((e.ctrlKey ? "C-" : "") + e.key), { cache: "no-store" }));
</script></body></html>
"""

# Every page shown, also from the back/forward cache, reports its path; "n" goes on.
HISTORY_PAGE = """<!doctype html>
<html><body style="background:#ffffff"><p>history</p>
<script>
addEventListener("load", () => fetch("/report?event=load", { cache: "no-store" }));
addEventListener("pageshow", () => fetch("/report?event=show&path=" +
  encodeURIComponent(location.pathname), { cache: "no-store" }));
addEventListener("keydown", (e) => { if (e.key === "n") location.href = "/story/9"; });
</script></body></html>
"""

# An editor with a find of its own: it takes Ctrl+F.
OWN_FIND_PAGE = """<!doctype html>
<html><body style="background:#ffffff"><p>lantern lantern</p>
<script>
addEventListener("load", () => fetch("/report?event=load", { cache: "no-store" }));
addEventListener("keydown", (e) => {
  if (e.ctrlKey && e.key === "f") {
    e.preventDefault();
    fetch("/report?event=own-find", { cache: "no-store" });
    return;
  }
  fetch("/report?event=key&key=" + encodeURIComponent(e.key), { cache: "no-store" });
});
</script></body></html>
"""

# A text area at the top left, in a large monospaced font, focused on load.
TEXTAREA_PAGE = """<!doctype html>
<html><body style="margin:0; background:#ffffff">
<textarea id="t" spellcheck="true" autofocus
  style="position:fixed; left:0; top:0; width:800px; height:300px; margin:0; border:0;
         padding:0; font: 40px/50px monospace"></textarea>
<script>
addEventListener("load", () => {
  document.getElementById("t").focus();
  fetch("/report?event=load", { cache: "no-store" });
});
</script></body></html>
"""


class ShellKeysTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_keys_"

    def start(self, page=None, env=None):
        if harness.DISPLAY_KIND != "x11":
            self.skipTest("typing keys needs X")
        self.start_session(page=page)
        self.shell = self.launch(env={**TRACE, **(env or {})})
        self.window = self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        self.display.run("xdotool", "windowactivate", "--sync", self.window, check=False)

    def key(self, *keys):
        self.display.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        self.display.run("xdotool", "type", "--delay", "60", text)

    def root_requests(self):
        return len([r for r in self.service.requests() if r[0].startswith("GET / ")])

    def ui_lines(self):
        return [line[len("tavelmir ui: "):] for line in self.shell.error_output().splitlines()
                if line.startswith("tavelmir ui: ")]

    def find_labels(self):
        labels = []
        for line in self.ui_lines():
            label = re.fullmatch(r'find bar "(.*)"', line)
            if label:
                labels.append(label.group(1))
        return labels

    def wait_for_label(self, label):
        harness.wait_for(lambda: self.find_labels() and self.find_labels()[-1] == label, 30,
                         f"the find bar to show {label!r}; it showed {self.find_labels()}")

    def client_colours(self):
        return self.window_colours(self.window)

    def test_f5_ctrl_r_and_ctrl_shift_r_each_request_the_page_again(self):
        self.start()
        for keys in ("F5", "ctrl+r", "ctrl+shift+r"):
            roots = self.root_requests()
            self.key(keys)
            harness.wait_for(lambda: self.root_requests() > roots, 30,
                             f"the page to be requested again after {keys}")
            harness.wait_for(lambda: len(self.reports("load")) > roots, 30,
                             f"the page to load after {keys}")
        self.assertIsNone(self.shell.process.poll(), "the shell keeps running")

    def test_the_keys_work_on_a_non_latin_layout_by_their_latin_letter(self):
        self.start(page=FIND_PAGE)
        # Russian first, English second: the keys type Cyrillic letters, and the key marked
        # R types "к" (Cyrillic_ka), the one marked F "а" (Cyrillic_a).
        self.display.run("setxkbmap", "-layout", "ru,us")
        self.addCleanup(self.display.run, "setxkbmap", "-layout", "us", check=False)
        roots = self.root_requests()
        self.key("ctrl+Cyrillic_ka")
        harness.wait_for(lambda: self.root_requests() > roots, 30,
                         "the page to be requested again after Ctrl+R on the Russian layout")
        harness.wait_for(lambda: len(self.reports("load")) > roots, 30, "the page to load")
        self.key("ctrl+Cyrillic_a")
        self.type("lantern")
        self.wait_for_label("1 of 3")

    def test_alt_arrows_and_the_mouse_side_buttons_go_back_and_forward(self):
        self.start(page=HISTORY_PAGE)
        self.key("n")  # the page goes to /story/9
        harness.wait_for(lambda: self.shown() == ["/", "/story/9"], 30, "the second page")
        x, y, width, height = harness.client_geometry(self.display, self.window)
        self.display.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2))
        for back, forward in (("alt+Left", "alt+Right"), ("click 8", "click 9")):
            for step, path in ((back, "/"), (forward, "/story/9")):
                shown = len(self.shown())
                if step.startswith("click"):
                    self.display.run("xdotool", *step.split())
                else:
                    self.key(step)
                harness.wait_for(lambda: len(self.shown()) > shown, 30, f"a page after {step}")
                self.assertEqual(self.shown()[-1], path, step)

    def shown(self):
        """The path of every page shown so far, from history too, in order."""
        return [report["path"] for report in self.reports("show")]

    def test_a_page_stuck_in_an_endless_script_is_loaded_again_and_not_counted_a_crash(self):
        self.start(page=SPINNING_PAGE)
        for reload in range(1, CRASH_LIMIT + 1):
            time.sleep(1.0)  # the page is spinning by now
            roots, loads = self.root_requests(), len(self.reports("load"))
            pressed = time.monotonic()
            self.key("F5")
            harness.wait_for(lambda: self.root_requests() > roots, 30,
                             f"the stuck page to be requested again (reload {reload})")
            print(f"reload {reload}: requested {time.monotonic() - pressed:.1f} s after F5")
            harness.wait_for(lambda: len(self.reports("load")) > loads, 30,
                             f"the page to load again (reload {reload})")
        self.assertEqual(
            [line for line in self.ui_lines() if line.startswith("reload of an unresponsive")],
            [f"reload of an unresponsive page: https://localhost:{harness.SERVICE_PORT}/"] *
            CRASH_LIMIT)
        # A real crash now is the first one the crashed page counts, so the page comes back.
        # Had the reloads counted, this one would be past the limit and the shell's own page
        # would show instead of a new load.
        loads = len(self.reports("load"))
        for pid in harness.wait_for(
                lambda: harness.web_processes(self.shell.process.pid), 30,
                "the shell's web content process"):
            os.kill(pid, signal.SIGKILL)
        harness.wait_for(lambda: len(self.reports("load")) > loads, 30,
                         "the page to load again after the crash")
        self.assertNotIn(LINK_BLUE, self.client_colours(), "the shell's own crash page shows")
        self.assertIsNone(self.shell.process.poll(), "the shell keeps running")

    def test_a_page_that_takes_a_reload_key_and_then_works_is_left_alone(self):
        self.start(page=OWN_RELOAD_KEYS_PAGE)
        processes = harness.web_processes(self.shell.process.pid)
        for keys, key in (("F5", "F5"), ("ctrl+r", "r")):
            roots = self.root_requests()
            unresponsive = self.ui_lines().count("page unresponsive")
            self.key(keys)
            harness.wait_for(lambda: any(r.get("key") == key for r in self.reports("worked")),
                             30, f"the page to finish its own work on {keys}")
            # The case is only worth something when WebKit did call the page unresponsive.
            self.assertGreater(self.ui_lines().count("page unresponsive"), unresponsive,
                               f"WebKit reported the busy page after {keys}")
            self.assertEqual(self.root_requests(), roots, f"the page was loaded again ({keys})")
        self.assertEqual(harness.web_processes(self.shell.process.pid), processes,
                         "the page's web process was ended")
        self.assertEqual([r.get("draft") for r in self.reports("worked")], ["unsaved draft"] * 2)
        self.assertFalse([line for line in self.ui_lines() if line.startswith("reload of") or
                          line in ("reload", "reload bypassing the cache")],
                         "the shell reloaded the page")

    def test_ctrl_f_finds_counts_and_moves_and_esc_gives_the_keys_back(self):
        self.start(page=FIND_PAGE)
        self.key("ctrl+f")
        harness.wait_for(lambda: self.reports("key"), 30, "the page to see Ctrl+F first")
        self.type("lantern")
        self.wait_for_label("1 of 3")
        keys_before = len(self.reports("key"))
        self.key("F3")
        self.wait_for_label("2 of 3")
        self.key("shift+Return")
        self.wait_for_label("1 of 3")
        self.key("shift+F3")
        self.wait_for_label("3 of 3")
        self.key("Return")
        self.wait_for_label("1 of 3")
        self.assertEqual(len(self.reports("key")), keys_before, "the field's keys stay there")
        self.key("Escape")
        harness.wait_for(lambda: "find bar closed" in self.ui_lines(), 30, "the bar to close")
        self.type("z")
        harness.wait_for(lambda: any(r.get("key") == "z" for r in self.reports("key")), 30,
                         "a typed key to reach the page")

    def test_a_word_that_is_not_there_shows_no_matches(self):
        self.start(page=FIND_PAGE)
        self.key("ctrl+f")
        self.type("lanternx")
        self.wait_for_label("No matches")

    def test_a_page_that_handles_ctrl_f_itself_keeps_it(self):
        self.start(page=OWN_FIND_PAGE)
        self.key("ctrl+f")
        harness.wait_for(lambda: self.reports("own-find"), 30, "the page's own find")
        self.type("q")
        harness.wait_for(lambda: any(r.get("key") == "q" for r in self.reports("key")), 30,
                         "the next key to reach the page")
        self.assertFalse([line for line in self.ui_lines() if line.startswith("find bar")],
                         "the shell's find bar opened")

    def test_a_misspelt_word_gets_the_checkers_suggestions(self):
        self.start(page=TEXTAREA_PAGE, env={**NO_LOCALE, "LANGUAGE": "en_US"})
        harness.wait_for(lambda: "spell checking in en_US" in self.ui_lines(), 30,
                         "spell checking in en_US")
        self.type("helo wrld ")
        time.sleep(1.0)
        x, y, _, _ = harness.client_geometry(self.display, self.window)
        # The first word: four 40 px monospaced letters on the first 50 px line.
        self.display.run("xdotool", "mousemove", str(x + 40), str(y + 25), "click", "--repeat",
                         "2", "1")
        self.display.run("xdotool", "click", "3")
        harness.wait_for(lambda: [line for line in self.ui_lines()
                                  if line.startswith("context menu with")], 30,
                         "the context menu")
        menus = [line for line in self.ui_lines() if line.startswith("context menu with")]
        guesses = int(re.fullmatch(r"context menu with (\d+) spelling guesses", menus[-1]).group(1))
        self.assertGreater(guesses, 0, menus)
        self.key("Escape")

    def test_without_a_dictionary_for_the_locale_spell_checking_is_off(self):
        self.start(page=TEXTAREA_PAGE, env={**NO_LOCALE, "LANGUAGE": "de_AT:xx"})
        harness.wait_for(lambda: "spell checking off" in self.ui_lines(), 30,
                         "spell checking off")
        self.assertFalse([line for line in self.ui_lines() if line.startswith("spell checking in")])
        errors = [line for line in self.shell.error_output().splitlines()
                  if "CRITICAL" in line or "enchant" in line.lower()]
        self.assertEqual(errors, [])


if __name__ == "__main__":
    harness.main()
