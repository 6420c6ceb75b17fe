#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox as a screen reader sees it: through the
accessibility bus (AT-SPI, the tree Orca reads), with the keyboard only. The page's heading
inside its document; the find bar's field, buttons and match count; the own page for a
service out of reach; a permission question's buttons and its default; Tab between the page
and the find bar, F6, F7 and Escape; the find bar under a high-contrast theme and the own
page in a light and a dark theme.

Every case runs on a private session bus (the script starts itself again under
dbus-run-session), on which the accessibility bus of at-spi2-core starts when first asked
for; the tree is read with pyatspi, which needs the system's Python. The shell runs with its
accessibility bridge on: nothing here or in its environment turns it off.

Run: accessibility_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
"""
import os
import sys

import harness

# The tree is read from this process; pyatspi is imported only to run cases (--list runs
# at configure time, without the bus).
pyatspi = None

REPORT = """
function report(event, details = {}) {
  const query = new URLSearchParams({event, ...details});
  return fetch("/report?" + query, {mode: "no-cors", cache: "no-store"});
}
"""

# A heading, three matches for the find bar, and a button as the page's last element,
# focused on load. The page reports each key and where its focus goes.
PAGE = f"""<!doctype html><html lang="en"><head><meta charset="utf-8">
<title>Service</title></head><body>
<h1>Plans for the harbour</h1>
<a href="#plans" id="first">First control</a>
<p>A lantern by the door, a lantern on the quay, and a lantern at sea.</p>
<button id="last" autofocus>Last control</button>
<script>{REPORT}
addEventListener("keydown", (event) => report("key", {{key: event.key}}));
document.getElementById("last").addEventListener("focus", () => report("focus", {{id: "last"}}));
addEventListener("load", () => {{
  document.getElementById("last").focus();
  report("load");
}});
</script></body></html>
"""

# Asks for a camera and a microphone at load: the shell's question.
CAPTURING_PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>Service</title>
</head><body><p>Service</p><script>{REPORT}
navigator.mediaDevices.getUserMedia({{audio: true, video: true}}).then(
  () => report("captured"), (error) => report("refused", {{error: error.name}}));
</script></body></html>
"""

TIMEOUT = 30
FIND_BAR_PANEL = "#1B1D2B"  # the find bar's own background colour
# The own pages' background and link: dark on the window's colour, light in a light theme.
DARK_PAGE = {"#0D0E16", "#3D6CF0"}
LIGHT_PAGE = {"#F6F6FA", "#2450D8"}


def walk(node, depth=0, limit=40):
    """Every object under `node`, itself first, depth first."""
    if node is None or depth > limit:
        return
    yield node
    try:
        count = node.childCount
    except Exception:  # noqa: BLE001 - an object that went away while walking
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:  # noqa: BLE001
            continue
        yield from walk(child, depth + 1, limit)


def role(node):
    try:
        return node.getRoleName()
    except Exception:  # noqa: BLE001
        return ""


def name(node):
    try:
        return node.name or ""
    except Exception:  # noqa: BLE001
        return ""


def text_of(node):
    """The object's text (its Text interface), else its name."""
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:  # noqa: BLE001
        return name(node)


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:  # noqa: BLE001
        return False


def document_of(node):
    """The web document `node` is in, or None."""
    for _ in range(40):
        try:
            node = node.parent
        except Exception:  # noqa: BLE001
            return None
        if node is None:
            return None
        if role(node) == "document web":
            return node
    return None


def describe(node):
    return f"[{role(node)}] {name(node)!r}"


class AccessibilityTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_a11y_"

    def setUp(self):
        if harness.DISPLAY_KIND != "x11":
            self.skipTest("typing keys needs X")
        global pyatspi
        if pyatspi is None:
            import pyatspi as module
            pyatspi = module

    def start(self, page=PAGE, with_service=True, env=None):
        self.start_session(page=page, with_service=with_service)
        self.launch_shell(env=env)

    def launch_shell(self, name="shell", env=None):
        self.shell = self.launch(name=name, env={"TAVELMIR_UI_TRACE": "1", **(env or {})})
        self.window = self.shell.wait_for_window()
        self.assert_bridge_on()
        self.display.run("xdotool", "windowactivate", "--sync", self.window, check=False)

    def assert_bridge_on(self):
        with open(f"/proc/{self.shell.process.pid}/environ", "rb") as f:
            names = [entry.split(b"=", 1)[0] for entry in f.read().split(b"\0")]
        self.assertNotIn(b"NO_AT_BRIDGE", names, "the shell runs with its bridge turned off")

    def client_colours(self):
        return self.window_colours(self.window)

    def key(self, *keys):
        self.display.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        self.display.run("xdotool", "type", "--delay", "60", text)

    # --- the tree ---------------------------------------------------------------------

    def application(self):
        """The shell's application object on the accessibility bus."""
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                try:
                    if app is not None and app.get_process_id() == self.shell.process.pid:
                        return app
                except Exception:  # noqa: BLE001 - an application that went away
                    continue
            return None
        return harness.wait_for(find, TIMEOUT, "the shell on the accessibility bus")

    def find(self, what, predicate, root=None, timeout=TIMEOUT):
        """The first object under the application (or `root`) for which predicate holds,
        waited for; on a timeout the message shows the tree."""
        def search():
            for node in walk(root or self.application()):
                if predicate(node):
                    return node
            return None
        try:
            return harness.wait_for(search, timeout, what)
        except harness.Timeout:
            tree = "\n".join(describe(node) for node in walk(root or self.application()))
            raise AssertionError(f"{what} not found; the tree:\n{tree}") from None

    def focused(self, what, predicate, timeout=TIMEOUT):
        """The focused object, once it is one for which predicate holds."""
        return self.find(f"{what} focused",
                         lambda node: has_state(node, pyatspi.STATE_FOCUSED) and predicate(node),
                         timeout=timeout)

    def first_control(self):
        return self.focused("the page's first control",
                            lambda node: role(node) == "link" and name(node) == "First control")

    def last_control(self):
        return self.focused("the page's last control",
                            lambda node: role(node) == "push button"
                            and name(node) == "Last control")

    # --- cases ------------------------------------------------------------------------

    def test_the_page_heading_is_reachable_inside_its_document(self):
        self.start()
        self.service.wait_for_request("GET /report?event=load")
        heading = self.find("the page's heading", lambda node: role(node) == "heading"
                            and text_of(node) == "Plans for the harbour")
        self.assertEqual(name(document_of(heading)), "Service", "inside the page's document")

    def test_the_find_bar_is_named_in_words_and_tells_the_count(self):
        self.start()
        self.service.wait_for_request("GET /report?event=load")
        self.key("ctrl+f")
        field = self.focused("a named text field",
                             lambda node: role(node) == "text" and name(node) != "")
        self.assertEqual(name(field), "Find in page")
        bar = field.parent
        buttons = [name(node) for node in walk(bar) if role(node) == "push button"]
        self.assertEqual(buttons, ["Previous match", "Next match", "Close"])
        self.type("lantern")
        count = self.find("the count 1 of 3", lambda node: role(node) == "status bar"
                          and text_of(node) == "1 of 3", root=bar)
        self.assertEqual(field.description, "1 of 3", "the field is described by the count")
        self.assertIn(count, [target for relation in field.getRelationSet()
                              if relation.getRelationType() == pyatspi.RELATION_DESCRIBED_BY
                              for target in (relation.getTarget(i)
                                             for i in range(relation.getNTargets()))])
        self.key("Return")
        self.find("the count 2 of 3", lambda node: node == count and text_of(node) == "2 of 3",
                  root=bar)
        self.assertEqual(field.description, "2 of 3")

    def test_tab_leaves_the_page_for_the_find_bar_and_comes_back(self):
        self.start()
        self.service.wait_for_request("GET /report?event=focus")
        self.key("ctrl+f")
        self.focused("the find bar's field", lambda node: name(node) == "Find in page")
        # F6 goes back to the page, where the last control still has the focus.
        self.key("F6")
        self.last_control()
        # Tab past the page's last element: the shell's next control, the find bar's field.
        self.key("Tab")
        self.focused("the find bar's field after Tab", lambda node: name(node) == "Find in page")
        # Tab on through the bar's buttons, each with a visible focus of its own.
        self.key("Tab")
        self.focused("the previous-match button", lambda node: name(node) == "Previous match")
        self.key("shift+Tab")
        self.focused("the field again", lambda node: name(node) == "Find in page")
        # Shift+Tab from the shell's first control: back into the page, at its last element.
        self.key("shift+Tab")
        self.last_control()
        # And from the page's first element back out, to the shell's last control, and in
        # again with Tab, at the page's first element.
        self.key("shift+Tab")
        self.first_control()
        self.key("shift+Tab")
        self.focused("the close button", lambda node: name(node) == "Close")
        self.key("Tab")
        self.first_control()

    def test_with_the_find_bar_closed_tab_goes_round_the_page_without_a_stop_between(self):
        self.start()
        self.service.wait_for_request("GET /report?event=focus")
        self.last_control()
        self.key("Tab")
        self.first_control()
        self.key("shift+Tab")
        self.last_control()

    def test_escape_closes_the_find_bar_and_gives_the_keys_back_to_the_page(self):
        self.start()
        self.service.wait_for_request("GET /report?event=focus")
        self.key("ctrl+f")
        field = self.focused("the find bar's field", lambda node: name(node) == "Find in page")
        self.key("Escape")
        harness.wait_for(lambda: not has_state(field, pyatspi.STATE_SHOWING), TIMEOUT,
                         "the find bar to go")
        self.last_control()
        keys = len(self.reports("key"))
        self.type("z")
        harness.wait_for(lambda: [r for r in self.reports("key")[keys:] if r["key"] == "z"],
                         TIMEOUT, "a typed key to reach the page")

    def test_a_high_contrast_theme_draws_the_find_bar_in_its_own_colours(self):
        self.start()
        self.service.wait_for_request("GET /report?event=load")
        self.search_in_find_bar()
        self.assertIn(FIND_BAR_PANEL, self.client_colours(), "the bar in the shell's colours")
        self.assertEqual(self.shell.terminate(), 128 + 15)
        # The same under GTK's high-contrast theme: the bar is there, in the theme's colours.
        loads = len(self.reports("load"))
        self.launch_shell(name="high-contrast", env={"GTK_THEME": "HighContrast"})
        self.display.run("xdotool", "windowactivate", "--sync", self.window, check=False)
        harness.wait_for(lambda: len(self.reports("load")) > loads, TIMEOUT, "the page again")
        self.search_in_find_bar()
        self.assertNotIn(FIND_BAR_PANEL, self.client_colours())

    def search_in_find_bar(self):
        """Opens the find bar and finds the page's three lanterns: once the count is told,
        the bar has been drawn."""
        self.key("ctrl+f")
        self.focused("the find bar's field", lambda node: name(node) == "Find in page")
        self.type("lantern")
        harness.wait_for(lambda: 'tavelmir ui: find bar "1 of 3"'
                         in self.shell.error_output().splitlines(), TIMEOUT, "the count")

    def test_f7_turns_caret_browsing_on_and_off(self):
        self.start()
        self.service.wait_for_request("GET /report?event=load")
        for state in ("on", "off"):
            self.key("F7")
            harness.wait_for(lambda: f"tavelmir ui: caret browsing {state}"
                             in self.shell.error_output().splitlines(), TIMEOUT,
                             f"caret browsing {state}")

    def test_the_own_offline_page_has_a_heading_and_a_retry_link(self):
        self.start(with_service=False)
        heading = self.find("the own page's heading", lambda node: role(node) == "heading"
                            and text_of(node) == "Tavelmir cannot be reached")
        self.assertIsNotNone(document_of(heading), "the heading is in a document")
        link = self.find("its Retry link", lambda node: role(node) == "link"
                         and name(node) == "Retry")
        self.assertIsNotNone(document_of(link), "the link is in a document")
        self.assertTrue(has_state(link, pyatspi.STATE_FOCUSABLE), "the link takes the keyboard")

    def test_the_own_page_follows_the_light_or_dark_theme(self):
        # The sessions' GTK theme is Adwaita, light: so is the page.
        self.start(with_service=False)
        harness.wait_for(lambda: LIGHT_PAGE <= self.client_colours(), TIMEOUT,
                         "the own page in light colours")
        self.assertFalse(DARK_PAGE & self.client_colours(), "dark colours on a light page")
        self.assertEqual(self.shell.terminate(), 128 + 15)
        self.launch_shell(name="dark", env={"GTK_THEME": "Adwaita:dark"})
        harness.wait_for(lambda: DARK_PAGE <= self.client_colours(), TIMEOUT,
                         "the own page in dark colours")
        self.assertFalse(LIGHT_PAGE & self.client_colours(), "light colours on a dark page")

    def test_a_permission_question_names_its_buttons_and_dont_allow_is_the_default(self):
        self.start(page=CAPTURING_PAGE)
        dialog = self.find("the question", lambda node: role(node) in ("alert", "dialog")
                           and has_state(node, pyatspi.STATE_SHOWING))
        self.assertTrue(name(dialog), "the question has a title")
        texts = [text_of(node) for node in walk(dialog) if role(node) == "label"]
        self.assertIn("Tavelmir wants to use your camera and microphone", texts)
        buttons = {name(node): node for node in walk(dialog) if role(node) == "push button"}
        self.assertEqual(sorted(buttons), ["Allow", "Don't allow"])
        no = buttons["Don't allow"]
        self.assertTrue(has_state(no, pyatspi.STATE_IS_DEFAULT), "Don't allow is the default")
        self.assertFalse(has_state(buttons["Allow"], pyatspi.STATE_IS_DEFAULT))
        self.focused("the default button", lambda node: node == no)
        # Enter answers with the default: no.
        self.key("Return")
        harness.wait_for(lambda: self.reports("refused"), TIMEOUT, "the page's refusal")


if __name__ == "__main__":
    # The shell under test and this script's reader both need the accessibility bus.
    os.environ.pop("NO_AT_BRIDGE", None)
    if "--list" not in sys.argv and os.environ.get("TAVELMIR_E2E_PRIVATE_BUS") != "1":
        # Again on a session bus of its own, which ends with the script.
        os.environ["TAVELMIR_E2E_PRIVATE_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    harness.main()
