#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox (or, with --display wayland, a headless
weston) against the local HTTPS test service.

Run: shell_e2e.py --shell PATH --cert-dir DIR [--display wayland] [unittest arguments, e.g.
ShellTest.test_x]
The shell must be built for https://localhost:47443 with DIR/cert.pem as its trusted test
certificate.
"""
import re
import secrets
import subprocess
import time
from pathlib import Path

import harness

BACKGROUND = "0D0E16"
APP_IDENTIFIER = "app.tavelmir.desktop"

# A start page that navigates by itself, a step every half second: another host (handed out
# once its response is due), then links the user never followed: mailto, a file and the
# shell's own scheme (none handed out, none loaded), then, still on "/", a page of the
# service (loaded in the window), which goes to another host once more (handed out after
# everything before it).
BARRIER = "https://elsewhere.example/barrier"
SELF_NAVIGATING_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>steps</title></head><body>
<script>
  function report(what) {
    return fetch("/report?" + what + "&path=" + encodeURIComponent(location.pathname),
                 { cache: "no-store" });
  }
  function follow(href) {
    const link = document.createElement("a");
    link.href = href;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }
  addEventListener("load", () => {
    report("event=load");
    if (location.pathname !== "/") {
      location.href = "%(barrier)s";
      return;
    }
    const steps = [
      () => { location.href = "https://elsewhere.example/page"; },
      () => { follow("mailto:someone@example.com"); },
      () => { follow("file:///etc/hostname"); },
      () => { location.href = "tavelmir://open/story?id=1"; },
      () => { report("event=stayed").then(() => { location.href = "/story/9"; }); },
    ];
    let step = 0;
    const next = () => { steps[step++](); if (step < steps.length) setTimeout(next, 500); };
    next();
  });
</script></body></html>
""" % {"barrier": BARRIER}


class ShellTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_"

    def start(self, root_delay=0.0, home=None, with_shell=True, shell_args=(), cert_dir=None,
              page=None):
        self.start_session(root_delay=root_delay, home=home, page=page, cert_dir=cert_dir)
        if with_shell:
            self.shell = self.launch(args=shell_args)

    def client(self):
        return harness.client_geometry(self.display, self.shell.window)

    def close_through_window_manager(self, shell):
        # _NET_CLOSE_WINDOW, as the title bar's close button or Alt+F4 would send it.
        self.display.run("wmctrl", "-i", "-c", hex(int(shell.window)))
        return shell.wait(timeout=30)

    # --- start-up -------------------------------------------------------------------

    @harness.on_wayland_too
    def test_first_run_loads_the_service_root_and_makes_the_profile(self):
        self.start()
        self.service.wait_for_request("GET / ")
        profile = self.scratch / "home" / "data" / APP_IDENTIFIER
        self.assertTrue(profile.is_dir(), profile)
        self.assertEqual(profile.stat().st_mode & 0o777, 0o700)

    def desktop_entry_fields(self):
        if not self.options.desktop_entry:
            self.skipTest("needs --desktop-entry")
        entry = Path(self.options.desktop_entry)
        fields = dict(line.split("=", 1) for line in entry.read_text().splitlines()
                      if "=" in line)
        return entry, fields

    def test_the_window_class_is_the_desktop_entry_s_id(self):
        # Docks tie a window to its launcher through WM_CLASS: the entry's id, or the
        # class the entry names in StartupWMClass.
        entry, fields = self.desktop_entry_fields()
        self.assertEqual(entry.name, f"{APP_IDENTIFIER}.desktop")
        self.assertEqual(fields.get("StartupWMClass"), APP_IDENTIFIER)
        self.start()
        window = self.shell.wait_for_window()
        out = self.display.run("xprop", "-id", window, "WM_CLASS")
        self.assertEqual(re.findall(r'"([^"]*)"', out), [APP_IDENTIFIER, APP_IDENTIFIER], out)

    @harness.on_wayland_only
    def test_the_wayland_app_id_is_the_desktop_entry_s_id(self):
        entry, _ = self.desktop_entry_fields()
        self.start_session()
        # The client's own protocol log: what it asked the compositor to call its window.
        shell = self.launch(env={"WAYLAND_DEBUG": "client"})
        shell.wait_for_window()
        log = (shell.output_dir / "shell.stderr").read_text(errors="replace")
        app_ids = set(re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', log))
        self.assertEqual(app_ids, {entry.name.removesuffix(".desktop")})
        # The protocol log is long; what the shell wrote besides it is of no interest here.
        shell.stop()
        (shell.output_dir / "shell.stderr").write_text("")

    def test_without_a_display_start_up_fails_with_a_message(self):
        self.start(with_shell=False)
        shell = self.launch(display=False)
        status = shell.wait(timeout=30)
        self.assertNotEqual(status, 0)
        output = shell.error_output()
        self.assertIn("failed to start the Tavelmir desktop app", output)
        self.assertIn("cannot open display", output)
        self.assertEqual(self.service.requests(), [])

    def test_only_the_builds_own_test_certificate_is_trusted(self):
        # Another self-signed certificate for the same host: the web view must refuse it.
        other = harness.Scratch()
        self.addCleanup(other.remove)
        subprocess.run([str(harness.MAKE_TEST_CERT), str(other.path)], check=True, timeout=60)
        self.start(cert_dir=other.path)
        self.shell.wait_for_window()
        # The web view does reach the service, and the handshake is where it stops.
        harness.wait_for(self.service.failed_handshakes, 30, "a TLS handshake from the web view")
        # A link handed over now is loaded after the start page: once its handshake has
        # failed too, a start page the web view had accepted after all would have come.
        self.assertEqual(self.hand_off("tavelmir://open/story?id=1"), 0)
        failed = len(self.service.failed_handshakes())
        harness.wait_for(lambda: len(self.service.failed_handshakes()) > failed, 30,
                         "the handed-over link's TLS handshake")
        self.assertEqual(self.service.requests(), [], "no request passes the TLS handshake")

    # --- the window ------------------------------------------------------------------

    @harness.on_wayland_too
    def test_window_is_titled_tavelmir_with_a_1280_by_800_client_area(self):
        self.start()
        window = self.shell.wait_for_window()
        if self.display.kind == "x11":  # Wayland shows no client's title or size to others
            self.assertEqual(self.display.run("xdotool", "getwindowname", window).strip(),
                             "Tavelmir")
            _, _, width, height = self.client()
            self.assertEqual((width, height), (1280, 800))
        # The page sees the same client area.
        self.service.wait_for_request("GET /report?event=load")
        load = self.reports("load")[0]
        self.assertEqual((load["innerWidth"], load["innerHeight"]), ("1280", "800"))

    def test_window_cannot_be_shrunk_below_900_by_600(self):
        self.start()
        window = self.shell.wait_for_window()
        hints = self.display.run("xprop", "-id", window, "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 900 by 600", hints)
        self.assertNotIn("maximum size", hints)

        self.display.run("xdotool", "windowsize", window, "100", "100")
        harness.wait_for(lambda: self.client()[2:] == (900, 600), 10,
                         f"the window to settle at 900 x 600, not {self.client()[2:]}")
        time.sleep(0.5)
        self.assertEqual(self.client()[2:], (900, 600))
        # Larger sizes are the user's to choose: there is no maximum.
        self.display.run("xdotool", "windowsize", window, "1600", "1000")
        harness.wait_for(lambda: self.client()[2:] == (1600, 1000), 10, "a 1600 x 1000 window")

    def test_window_icon_is_the_32_by_32_picture_on_the_background_colour(self):
        self.start()
        window = self.shell.wait_for_window()
        out = self.display.run("xprop", "-id", window, "-f", "_NET_WM_ICON", "32c",
                               "_NET_WM_ICON")
        values = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])]
        self.assertEqual(values[:2], [32, 32])
        self.assertEqual(len(values), 2 + 32 * 32, "one 32 x 32 image")
        corner = values[2]  # ARGB of the top-left pixel
        self.assertEqual(f"{corner:08X}", "FF" + BACKGROUND)

    def paint_points(self, shot):
        """Points of the client area in a screenshot: on X its centre and two corners; on
        Wayland, where only the box of the window with its decorations is known, the
        centre of that box, which the client area covers."""
        if self.display.kind == "wayland":
            x, y, width, height = self.display.window_box(shot)
            return [(x + width // 2, y + height // 2)]
        x, y, width, height = self.client()
        return [(x + width // 2, y + height // 2), (x + 20, y + 20),
                (x + width - 20, y + height - 20)]

    @harness.on_wayland_too
    def test_background_colour_shows_until_the_slow_page_paints(self):
        self.start(root_delay=8)
        self.shell.wait_for_window()
        self.service.wait_for_request("GET / ")  # the page is on its way, slowly
        time.sleep(1.0)
        shot = self.display.screenshot(self.scratch / "before-paint.png")
        points = self.paint_points(shot)
        self.assertEqual([self.display.pixel(shot, px, py) for px, py in points],
                         [BACKGROUND] * len(points))
        # The same spot shows the page once it has painted (its background is white).
        self.service.wait_for_request("GET /report?event=load", timeout=30)

        def painted():
            shot = self.display.screenshot(self.scratch / "after-paint.png")
            return self.display.pixel(shot, *points[0]) == "FFFFFF"
        harness.wait_for(painted, 10, "the page to paint")

    def test_zoom_shortcuts_do_not_zoom_the_page(self):
        self.start()
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        self.display.run("xdotool", "key", "--clearmodifiers", "ctrl+plus", "ctrl+plus",
                         "ctrl+equal", "ctrl+KP_Add", "x")
        self.display.run("xdotool", "key", "--clearmodifiers", "ctrl+minus", "ctrl+KP_Subtract",
                         "y")
        harness.wait_for(lambda: any(r["key"] == "y" for r in self.reports("key")), 20,
                         "the page to see the keys")
        keys = self.reports("key")
        self.assertIn("C-+", [r["key"] for r in keys], "the shortcuts reached the page")
        self.assertIn("C--", [r["key"] for r in keys])
        self.assertEqual({r["innerWidth"] for r in keys}, {"1280"}, keys)
        self.assertEqual(self.reports("resize"), [])

    # --- navigation policy -------------------------------------------------------------

    def wait_until_opened(self, count):
        return harness.wait_for(lambda: len(self.opened()) >= count and self.opened(), 20,
                                f"{count} URL(s) handed to the default handler")

    def assert_still_on_root(self, marker):
        self.assertEqual(self.key_report(marker)["path"], "/", "the web view stayed on its page")

    def test_foreign_links_open_outside_and_the_page_stays(self):
        self.start()
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        self.press("1")  # a script navigation to another host
        self.assertEqual(self.wait_until_opened(1), ["https://elsewhere.example/page"])
        self.press("2")  # a service page that redirects to another host
        self.assertEqual(self.wait_until_opened(2)[1], "https://elsewhere.example/redirected")
        self.service.wait_for_request("GET /redirect?")
        self.press("5")
        self.assertEqual(self.wait_until_opened(3)[2], "mailto:someone@example.com")
        self.press("6")  # the shell's own scheme inside the page: refused, nothing opened
        self.assert_still_on_root("x")
        self.assertEqual(len(self.opened()), 3, self.opened())
        self.assertFalse([r for r in self.service.requests() if r[0].startswith("GET /story/1 ")])
        # A page of the service itself loads in the window.
        self.press("7")
        self.service.wait_for_request("GET /story/9 ")
        harness.wait_for(lambda: [r for r in self.reports("load") if r["path"] == "/story/9"],
                         20, "the service page to load in the window")
        self.assertEqual(len(self.opened()), 3)

    def test_new_window_requests_open_outside_and_never_in_the_shell(self):
        self.start()
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        self.press("3")  # a target=_blank link to a page of the service
        self.assertEqual(self.wait_until_opened(1), ["https://localhost:47443/new-window"])
        self.press("4")  # window.open to another host
        self.assertEqual(self.wait_until_opened(2)[1], "https://elsewhere.example/popup")
        self.assert_still_on_root("x")
        windows = self.display.run("xdotool", "search", "--onlyvisible", "--name", ".",
                                   check=False).split()
        self.assertEqual(len(windows), 1, "no second window")
        self.assertFalse([r for r in self.service.requests() if r[0].startswith("GET /new-window")])


    def test_only_desktop_schemes_are_handed_out_and_exactly_once(self):
        self.start()
        for scheme in ("http", "https", "mailto", "tel"):
            self.assertEqual(harness.gio_default_handler(self.display, self.home_env, scheme),
                             "tavelmir-test-recorder.desktop", scheme)
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        self.press("a")  # data:
        self.press("b")  # file:
        self.press("c")  # javascript:
        self.assert_still_on_root("x")
        self.press("8")  # tel:
        self.wait_until_opened(1)
        self.press("9")  # http on the service host itself
        self.wait_until_opened(2)
        self.assert_still_on_root("y")
        self.assertEqual(self.handed_out_before(lambda: self.press("1"),
                                                "https://elsewhere.example/page"),
                         ["tel:+15550100", "http://localhost:47443/plain"])
        self.assertFalse([r for r in self.service.requests() if r[0].startswith("GET /plain")])

    @harness.on_wayland_too
    def test_page_navigations_without_a_key_follow_the_policy(self):
        # Script navigations need no user gesture, so this runs where nothing can be typed.
        self.start(page=SELF_NAVIGATING_PAGE)
        self.shell.wait_for_window()
        harness.wait_for(lambda: [r for r in self.reports("load") if r["path"] == "/story/9"],
                         30, f"the service page to load in the window ({self.opened()})")
        # Without the user's gesture only what a web server could have answered leaves.
        self.assertEqual(self.handed_out_before(lambda: None, BARRIER),
                         ["https://elsewhere.example/page"])
        stayed = self.reports("stayed")
        self.assertEqual([r["path"] for r in stayed], ["/"], "the page stayed through each step")
        self.assertFalse([r for r in self.service.requests() if r[0].startswith("GET /story/1 ")])

    # --- deep links -------------------------------------------------------------------

    @harness.on_wayland_too
    def test_a_launch_with_a_deep_link_opens_its_service_page(self):
        self.start(shell_args=["tavelmir://open/story?id=42"])
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /story/42 ")
        # The start page's load may still be on its way when the link's page replaces it.
        harness.wait_for(lambda: [r for r in self.reports("load") if r["path"] == "/story/42"],
                         20, "the story page to load in the window")

    @harness.on_wayland_too
    def test_a_second_launch_hands_its_link_over_and_ends_with_0(self):
        self.start()
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        second = self.launch(args=["tavelmir://open/story?id=007"], name="second")
        self.assertEqual(second.wait(timeout=30), 0)
        self.service.wait_for_request("GET /story/7 ")
        if self.display.kind == "x11":  # Wayland lists no client's windows to others
            windows = self.display.run("xdotool", "search", "--onlyvisible", "--name",
                                       "^Tavelmir$", check=False).split()
            self.assertEqual(windows, [self.shell.window], "the running window, and only it")
        self.assertIsNone(self.shell.process.poll(), "the first instance keeps running")

    @harness.on_wayland_too
    def test_a_later_launch_passes_its_launchers_activation_token_to_the_window(self):
        self.start(with_shell=False)
        # The trace names the token the running instance brings its window forward with.
        self.shell = self.launch(env={"TAVELMIR_STARTUP_TRACE": "1"})
        window = self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")

        def activations():
            return re.findall(r"window activated with token (\S+)", self.shell.error_output())
        token = "e2e-" + secrets.token_hex(8)
        later = self.launch(args=["tavelmir://open/story?id=42"], name="later",
                            env={"XDG_ACTIVATION_TOKEN": token})
        self.assertEqual(later.wait(timeout=30), 0)
        self.service.wait_for_request("GET /story/42 ")
        harness.wait_for(activations, 15, "the running instance to use the token")
        self.assertEqual(activations(), [token])
        if self.display.kind == "x11":
            # GTK hands the token to the window manager as the window's startup id.
            out = self.display.run("xprop", "-id", window, "_NET_STARTUP_ID")
            self.assertIn(f'"{token}"', out)
        # A launch without a token brings the window forward without one.
        self.assertEqual(self.hand_off("tavelmir://open/story?id=43", name="later-2"), 0)
        self.service.wait_for_request("GET /story/43 ")
        # A third launch, with a token again, is taken after the second.
        token_3 = "e2e-" + secrets.token_hex(8)
        later = self.launch(args=["tavelmir://open/story?id=44"], name="later-3",
                            env={"XDG_ACTIVATION_TOKEN": token_3})
        self.assertEqual(later.wait(timeout=30), 0)
        harness.wait_for(lambda: token_3 in activations(), 15, "the third launch's token")
        self.assertEqual(activations(), [token, token_3])

    def test_launch_links_that_are_not_routes_leave_the_window_on_its_start_page(self):
        self.start(with_shell=False)
        # Not a route (id 0), and not even a link of the shell's scheme's form.
        for number, link in enumerate(["tavelmir://open/story?id=0", "tavelmir:open"]):
            with self.subTest(link=link):
                loads_before = len(self.reports("load"))
                shell = self.launch(args=[link], name=f"shell-{number}")
                window = shell.wait_for_window()
                harness.wait_for(lambda: len(self.reports("load")) > loads_before, 30,
                                 "the start page to load")
                self.assertEqual(self.last_load_path(), "/")
                self.wait_until_active(window)
                # A link handed over now is routed after the launch's own was dealt with.
                barrier = f"/story/{100 + number}"
                self.assertEqual(self.hand_off(f"tavelmir://open/story?id={100 + number}",
                                               name=f"later-{number}"), 0)
                harness.wait_for(lambda: self.last_load_path() == barrier, 20,
                                 "the handed-over link's page")
                self.assertEqual([r.split()[1] for r in self.story_requests()],
                                 [f"/story/{100 + n}" for n in range(number + 1)])
                self.assertEqual([r["path"] for r in self.reports("load")[loads_before:]],
                                 ["/", barrier])
                self.assertEqual(self.close_through_window_manager(shell), 0)

    def test_xdg_open_of_a_story_link_starts_the_shell_through_its_desktop_entry(self):
        if not self.options.desktop_entry:
            self.skipTest("needs --desktop-entry")
        self.start(with_shell=False)
        entry = harness.install_shell_entry(self.display, self.home_env,
                                            self.options.desktop_entry, self.executable)
        self.assertEqual(harness.default_handler(self.display, self.home_env, "tavelmir"), entry)
        output = self.scratch / "xdg-open"
        output.mkdir()
        with open(output / "stderr", "w") as errors:
            opener = subprocess.Popen(["xdg-open", "tavelmir://open/story?id=42"],
                                      env=harness.session_env(self.display, self.home_env),
                                      stdout=subprocess.DEVNULL, stderr=errors,
                                      start_new_session=True)
        self.addCleanup(harness.stop_process, opener, True)
        window = harness.wait_for(lambda: self.visible_windows(), 30,
                                  "the shell's window")[0]
        self.service.wait_for_request("GET /story/42 ")
        harness.wait_for(lambda: self.last_load_path() == "/story/42", 20,
                         "the story page to load in the window")
        self.wait_until_active(window)
        # The shell the entry started is the one with the window; it ends with 0 on close.
        self.display.run("wmctrl", "-i", "-c", hex(int(window)))
        self.assertEqual(opener.wait(timeout=30), 0,
                         (output / "stderr").read_text(errors="replace"))

    # --- single instance --------------------------------------------------------------

    def test_later_launches_end_with_0_and_bring_the_first_window_forward(self):
        self.start()
        window = self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        watch = self.watch_client_list()
        covers = set()
        for run in range(5):
            cover = self.cover_window()
            covers.add(cover)
            self.assertEqual(self.hand_off("tavelmir://open/story?id=42", name=f"later-{run}"), 0,
                             f"run {run}")
            self.wait_until_active(window)
            self.display.run("xdotool", "windowclose", cover, check=False)
        client_lists = watch.stop()
        self.service.wait_for_request("GET /story/42 ")
        seen = set().union(*client_lists)
        expected = {hex(int(w)) for w in covers | {window}}
        self.assertLessEqual({hex(int(c)) for c in covers}, seen,
                             "the watcher sees every window that is mapped")
        self.assertLessEqual(seen, expected, "no later launch mapped a window of its own")
        self.assertEqual(self.visible_windows(), [window])
        self.assertIsNone(self.shell.process.poll(), "the first instance keeps running")

    def test_a_hand_off_restores_a_minimised_window_and_the_last_link_wins(self):
        self.start()
        window = self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        self.minimise(window)
        self.assertEqual(self.hand_off("tavelmir://open/story?id=42"), 0)
        self.service.wait_for_request("GET /story/42 ")
        harness.wait_for(lambda: window in self.visible_windows(), 15,
                         "the window to be mapped again")
        self.wait_until_active(window)
        # Two hand-offs in a row: the page of the second stays.
        self.assertEqual(self.hand_off("tavelmir://open/story?id=43", name="later-2"), 0)
        self.assertEqual(self.hand_off("tavelmir://open/story?id=44", name="later-3"), 0)
        harness.wait_for(lambda: self.last_load_path() == "/story/44", 20,
                         f"the second link's page to load (last: {self.last_load_path()})")
        loads_before = len(self.reports("load"))
        # Two arguments are no link: the window only comes forward.
        requests_before = self.story_requests()
        self.minimise(window)
        self.assertEqual(self.hand_off("tavelmir://open/story?id=5", "tavelmir://open/story?id=6",
                                       name="later-4"), 0)
        harness.wait_for(lambda: window in self.visible_windows(), 15,
                         "the window to be mapped again")
        self.wait_until_active(window)
        # A link handed over last is loaded after anything the hand-offs before it caused:
        # neither the first of the two links nor the two arguments load a page.
        self.assertEqual(self.hand_off("tavelmir://open/story?id=45", name="later-5"), 0)
        harness.wait_for(lambda: self.last_load_path() == "/story/45", 20,
                         f"the last link's page to load (last: {self.last_load_path()})")
        self.assertEqual([r.split()[1] for r in self.story_requests()[len(requests_before):]],
                         ["/story/45"])
        self.assertEqual([r["path"] for r in self.reports("load")[loads_before:]], ["/story/45"])

    def test_after_the_first_instance_ends_the_next_launch_is_the_first(self):
        self.start()
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        self.assertEqual(self.close_through_window_manager(self.shell), 0)
        self.shell = self.launch(name="next")
        window = self.shell.wait_for_window()
        self.wait_until_active(window)
        harness.wait_for(lambda: len(self.reports("load")) >= 2, 30,
                         "the next instance's page")
        self.assertEqual(self.close_through_window_manager(self.shell), 0)

    # --- windows in front ---------------------------------------------------------------

    def wait_until_active(self, window, what="the shell's window to be active"):
        harness.wait_for(lambda: self.active_window() == window, 15,
                         f"{what} (active: {self.active_window()})")

    def minimise(self, window):
        self.display.run("xdotool", "windowminimize", "--sync", window)
        harness.wait_for(lambda: window not in self.visible_windows(), 15,
                         "the window to be minimised")

    def story_requests(self):
        return [r[0] for r in self.service.requests() if r[0].startswith("GET /story")]

    def last_load_path(self):
        loads = self.reports("load")
        return loads[-1]["path"] if loads else None

    def hand_off(self, *args, name="later"):
        """A later launch; returns its exit status."""
        return self.launch(args=args, name=name).wait(timeout=30)

    # --- stopping and the profile -----------------------------------------------------

    def test_closing_through_the_window_manager_ends_with_status_0(self):
        self.start()
        self.shell.wait_for_window()
        self.service.wait_for_request("GET / ")
        self.assertEqual(self.close_through_window_manager(self.shell), 0)

    def test_cookies_persist_across_runs_in_the_profile(self):
        self.start()
        self.shell.wait_for_window()
        self.service.wait_for_request("GET /report?event=load")
        first_root = self.service.wait_for_request("GET / ")
        self.assertEqual(first_root[1], "", "a new profile sends no cookie")
        given = self.service.wait_for_request("GET /report")[1]
        self.assertTrue(given.startswith("tavelmir_e2e="), given)
        self.assertEqual(self.close_through_window_manager(self.shell), 0)

        before = len(self.service.requests())
        self.shell = self.launch()
        self.shell.wait_for_window()
        harness.wait_for(lambda: [r for r in self.service.requests()[before:]
                                  if r[0].startswith("GET / ")], 30, "the second run's GET /")
        second_root = [r for r in self.service.requests()[before:] if r[0].startswith("GET / ")][0]
        self.assertEqual(second_root[1], given, "the second run sends the first run's cookie")


if __name__ == "__main__":
    harness.main("--desktop-entry")  # the build's configured .desktop entry
