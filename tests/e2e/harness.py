"""Pieces of the Linux end-to-end tests: a private display (X with a window manager, or a
headless Wayland compositor), the local HTTPS service, the shell itself with a fresh home,
and ShellTestCase, the base of every script's cases. Every process started here is bounded
by timeouts and stopped again by its own id.

A script is a unittest module whose test classes derive from ShellTestCase, each with its
CTEST_PREFIX, and which ends with harness.main() (see main() for the command line; --list
gives CMake the script's cases, each a ctest test of its own).

The scripts run on X unless given --display wayland: then the cases marked on_wayland_too
or on_wayland_only run under weston's headless back end, with no X server and DISPLAY
unset. A case that needs what only X gives (xdotool, wmctrl, xprop, typing keys) skips
itself there with its reason; when the compositor cannot start, every case is skipped with
WAYLAND_UNAVAILABLE in its message.
"""
import argparse
import http.server
import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOOLS = HERE.parent.parent / "tools"
sys.path.insert(0, str(TOOLS))
# What scripts/run shares with the tests lives in tools/; the scripts reach it from here.
from local_session import (  # noqa: E402,F401
    PORT_WAIT, SERVICE_PORT, Display, LocalService, Scratch, Shell, Timeout, XDisplay,
    client_geometry, fresh_home, port_in_use, session_env, stop_process, try_lock, wait_for)

MAKE_TEST_CERT = TOOLS / "make-test-cert.sh"
TEST_PAGE = HERE / "test_page.html"  # what the service serves unless a case gives its page
# What a Wayland case reports when it is skipped because weston could not start; ctest
# counts such a case as skipped (SKIP_REGULAR_EXPRESSION).
WAYLAND_UNAVAILABLE = "Wayland compositor unavailable"
# The colour of the compositor's desktop: everything else in a screenshot is a window.
WAYLAND_DESKTOP = "00FF00"
# The display kind the script's cases run on: "x11" or "wayland" (--display).
DISPLAY_KIND = "x11"


WESTON_CONFIG = f"""[core]
idle-time=0
[shell]
background-color=0xff{WAYLAND_DESKTOP}
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
"""


class WaylandDisplay(Display):
    """weston's headless back end with its desktop shell on a socket of its own, drawn in
    memory (pixman) so that screenshots show what clients painted. The desktop is one plain
    colour, so a window is what differs from it. There is no seat: nothing can be typed.
    Clients reach it by the socket's absolute path in WAYLAND_DISPLAY, with DISPLAY unset."""

    kind = "wayland"

    def __init__(self, folder, width=1920, height=1080):
        self.folder, self.width, self.height = Path(folder), width, height
        self.server = self.log = None
        self.name = None

    def _start(self):
        weston = shutil.which("weston")
        if not weston:
            raise unittest.SkipTest(f"{WAYLAND_UNAVAILABLE}: weston is not installed")
        runtime = self.folder / "runtime"
        runtime.mkdir(parents=True, mode=0o700)
        config = self.folder / "weston.ini"
        config.write_text(WESTON_CONFIG)
        socket_name = "wayland-e2e"
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env["XDG_RUNTIME_DIR"] = str(runtime)
        self.log_path = self.folder / "weston.log"
        self.log = open(self.log_path, "w")
        # --debug: the screenshooter interface, which weston offers only then.
        self.server = subprocess.Popen(
            [weston, "--backend=headless-backend.so", "--use-pixman", "--debug",
             f"--socket={socket_name}", f"--width={self.width}", f"--height={self.height}",
             f"--config={config}", "--idle-time=0"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.name = str(runtime / socket_name)

        def ready():
            if self.server.poll() is not None:
                raise unittest.SkipTest(f"{WAYLAND_UNAVAILABLE}: weston ended "
                                        f"({self.server.returncode}): {self.log_text()}")
            return Path(self.name).exists() and self.answers()
        try:
            wait_for(ready, 20, "weston's socket")
        except Timeout as error:
            raise unittest.SkipTest(f"{WAYLAND_UNAVAILABLE}: {error}: {self.log_text()}")

    def log_text(self):
        self.log.flush()
        return self.log_path.read_text(errors="replace")[-2000:]

    def answers(self):
        result = subprocess.run(["wayland-info"], env=self.env(os.environ), capture_output=True,
                                text=True, timeout=20)
        return result.returncode == 0 and "xdg_wm_base" in result.stdout

    def env(self, base):
        env = dict(base)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_SOCKET", None)
        env["WAYLAND_DISPLAY"] = self.name
        env["GDK_BACKEND"] = "wayland"  # no quiet fall-back to another kind of display
        return env

    def screenshot(self, path):
        """The whole output as a PNG at `path`, through weston's screenshooter."""
        shots = self.folder / "shots"
        shots.mkdir(exist_ok=True)
        for old in shots.iterdir():
            old.unlink()
        subprocess.run(["weston-screenshooter"], env=self.env(os.environ), cwd=shots,
                       capture_output=True, timeout=30, check=True)
        taken = list(shots.glob("*.png"))
        if len(taken) != 1:
            raise AssertionError(f"weston-screenshooter left {len(taken)} pictures")
        shutil.move(str(taken[0]), str(path))
        return path

    def run(self, *args, **_):
        """The X tools have nothing to work on here: the case that calls one is skipped."""
        raise unittest.SkipTest(f"needs X: {args[0]} works on an X display only")

    def window_box(self, image):
        """x, y, width and height of what is not the desktop (the windows with their
        decorations and shadows), or None when only the desktop shows."""
        out = subprocess.run(["convert", str(image), "-bordercolor", f"#{WAYLAND_DESKTOP}",
                              "-border", "1", "-trim", "-format", "%w %h %X %Y", "info:"],
                             capture_output=True, text=True, timeout=30).stdout.split()
        if len(out) != 4:
            return None
        width, height = int(out[0]), int(out[1])
        x, y = int(out[2]) - 1, int(out[3]) - 1
        if width <= 1 or height <= 1:
            return None
        return x, y, width, height

    def stop(self):
        stop_process(self.server, group=True)
        if self.log:
            self.log.close()


def open_display(folder):
    """The display of the script's kind, started: an XDisplay, or a WaylandDisplay keeping
    its files in `folder`."""
    if DISPLAY_KIND == "wayland":
        return WaylandDisplay(folder).start()
    return XDisplay().start()


class QuietPageHandler(http.server.BaseHTTPRequestHandler):
    """A request handler for a LocalHttpsServer that logs nothing and answers with pages."""

    def send_page(self, body):
        """Answers 200 with `body` (bytes) as an HTML page that is never cached."""
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass


class LocalHttpsServer:
    """A second HTTPS origin for pages the service page embeds: `handler` (an
    http.server.BaseHTTPRequestHandler class) on 127.0.0.1, on a port of its own, with the
    test certificate. `port` is known once made; start() serves in a thread."""

    def __init__(self, cert_dir, handler):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(Path(cert_dir) / "cert.pem", Path(cert_dir) / "key.pem")
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def install_url_recorder(home_env, log_path):
    """Makes a recorder the user's default handler for web, e-mail and telephone links:
    every URL handed to it is appended to log_path, and the web engine's rendering variable
    as the recorder got it (or "(unset)") to log_path with ".engine" added."""
    applications = Path(home_env["XDG_DATA_HOME"]) / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    script = applications / "tavelmir-test-record-url"
    script.write_text(
        f'#!/bin/sh\nprintf "%s\\n" "${{WEBKIT_DISABLE_DMABUF_RENDERER-(unset)}}" '
        f'>> "{log_path}.engine"\nprintf "%s\\n" "$1" >> "{log_path}"\n')
    script.chmod(0o755)
    schemes = ("http", "https", "mailto", "tel")
    desktop = "tavelmir-test-recorder.desktop"
    (applications / desktop).write_text(
        "[Desktop Entry]\nType=Application\nName=URL recorder\nNoDisplay=true\n"
        f"Exec={script} %u\n"
        "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in schemes) + "\n")
    (Path(home_env["XDG_CONFIG_HOME"]) / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}={desktop}\n" for s in schemes))


def recorded_urls(log_path):
    path = Path(log_path)
    return path.read_text().splitlines() if path.exists() else []


def run_in_session(display, home_env, *args, timeout=20):
    result = subprocess.run(list(args), env=session_env(display, home_env), capture_output=True,
                            text=True, timeout=timeout)
    if result.returncode != 0:
        raise AssertionError(f"{args[0]} failed ({result.returncode}): {result.stderr}")
    return result.stdout


def install_shell_entry(display, home_env, built_entry, executable):
    """Installs the build's .desktop entry for the user, its Exec pointing at the built
    executable, and makes it the default handler for tavelmir links."""
    text = Path(built_entry).read_text()
    exec_line = re.search(r"^Exec=(\S+) %u$", text, re.MULTILINE)
    if not exec_line:
        raise AssertionError(f"the entry's Exec line is not 'PROGRAM %u':\n{text}")
    if re.search(r"\s", str(executable)):
        raise AssertionError("xdg-open cannot start a program whose path has white space")
    applications = Path(home_env["XDG_DATA_HOME"]) / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    name = Path(built_entry).name
    (applications / name).write_text(
        text[:exec_line.start(1)] + str(executable) + text[exec_line.end(1):])
    run_in_session(display, home_env, "update-desktop-database", str(applications))
    run_in_session(display, home_env, "xdg-mime", "default", name, "x-scheme-handler/tavelmir")
    return name


def default_handler(display, home_env, scheme):
    """The .desktop entry the session's xdg-mime names for links of the scheme."""
    return run_in_session(display, home_env, "xdg-mime", "query", "default",
                          f"x-scheme-handler/{scheme}").strip()


def gio_default_handler(display, home_env, scheme):
    """The entry GIO (the shell's own opener) picks as default for the scheme."""
    out = run_in_session(display, home_env, "gio", "mime", f"x-scheme-handler/{scheme}")
    found = re.search(r"Default application for [^:]*: (\S+)", out)
    return found.group(1) if found else None


def on_wayland_too(case):
    """Marks a case that also runs under the headless compositor, as e2e_wayland_NAME."""
    case.displays = ("x11", "wayland")
    return case


def on_wayland_only(case):
    """Marks a case that runs only under the headless compositor, as e2e_wayland_NAME."""
    case.displays = ("wayland",)
    return case


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(child) for child in f.read().split()]
    except OSError:
        return []


def web_processes(pid):
    """The WebKit web content processes among the descendants of pid."""
    found, stack = [], children(pid)
    while stack:
        child = stack.pop()
        try:
            with open(f"/proc/{child}/comm") as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    found.append(child)
        except OSError:
            continue
        stack.extend(children(child))
    return found


class ShellTestCase(unittest.TestCase):
    """The base of every end-to-end case. main() sets `executable` (the shell to test),
    `cert_dir` (the test certificate's folder) and `options` (the script's own options);
    start_session() gives a case its display, service and home, launch() starts the shell
    in them. A subclass names CTEST_PREFIX: its case test_NAME is the ctest test
    CTEST_PREFIX + NAME."""

    CTEST_PREFIX = None
    executable = None
    cert_dir = None
    options = None

    def start_session(self, page=None, root_delay=0.0, home=None, record_urls=True,
                      cert_dir=None, with_service=True):
        """Gives the case what it runs in, each piece stopped or removed at its cleanup: a
        scratch folder (self.scratch), a private display of the script's kind
        (self.display), the local HTTPS service (self.service, with the build's test
        certificate or `cert_dir`, its request log in the scratch folder; `page`, a text,
        as its page when given, else test_page.html) and a fresh home (self.home_env, or
        `home`), whose default handler records what it is handed in self.opened_log unless
        `record_urls` is false. Without `with_service` the service is made but not started
        (self.service.start() does that later)."""
        scratch = Scratch()
        self.addCleanup(scratch.remove)
        self.scratch = scratch.path
        page_file = TEST_PAGE
        if page is not None:
            page_file = self.scratch / "page.html"
            page_file.write_text(page)
        self.display = open_display(self.scratch / "display")
        self.addCleanup(self.display.stop)
        self.service = LocalService(cert_dir or self.cert_dir, self.scratch / "requests.log",
                                    page_file, root_delay=root_delay)
        self.addCleanup(self.service.stop)
        if with_service:
            self.service.start()
        self.home_env = home or fresh_home(self.scratch / "home")
        self.opened_log = self.scratch / "opened.log"
        if record_urls:
            install_url_recorder(self.home_env, self.opened_log)

    def launch(self, args=(), name="shell", display=True, env=None):
        """Starts the shell in the case's session (without a display when `display` is
        false), its output kept in the scratch folder's `name`; it is stopped at cleanup
        and what it wrote to stderr printed."""
        output = self.scratch / name
        output.mkdir(exist_ok=True)
        shell = Shell(self.executable, self.display if display else None, self.home_env,
                      output, args, env=env)
        self.addCleanup(self.report_shell_output, shell)
        self.addCleanup(shell.stop)
        shell.start()
        return shell

    def kill_web_process(self):
        """Kills the web content process; returns its pid."""
        pids = wait_for(lambda: web_processes(self.shell.process.pid), 30,
                        "the shell's web content process")
        self.assertEqual(len(pids), 1, f"one web content process: {pids}")
        os.kill(pids[0], signal.SIGKILL)
        wait_for(lambda: pids[0] not in web_processes(self.shell.process.pid), 10,
                 "the web content process to end")
        return pids[0]

    def report_shell_output(self, shell):
        text = shell.error_output().strip()
        if text:
            print(f"--- shell stderr ({shell.output_dir.name}) ---\n{text}", file=sys.stderr)

    # --- what the page and the system saw -------------------------------------------

    def reports(self, event, since=0):
        """The query of every /report beacon of the event so far, in order, from the service's
        request number `since` on; a page's beacons carry its path."""
        found = []
        for request, _ in self.service.requests()[since:]:
            parts = urllib.parse.urlsplit(request.split(" ")[1])
            query = dict(urllib.parse.parse_qsl(parts.query))
            if parts.path == "/report" and query.get("event") == event:
                found.append(query)
        return found

    def window_colours(self, window):
        """Every colour in the client area of `window` (X), as '#RRGGBB'."""
        x, y, width, height = client_geometry(self.display, window)
        shot = self.display.screenshot(self.scratch / "shot.png")
        out = subprocess.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}",
                              "+repage", "-format", "%c", "histogram:info:-"],
                             capture_output=True, text=True, timeout=60, check=True).stdout
        return {word.upper() for word in out.split() if word.startswith("#")}

    def allow_service_notifications(self):
        """The answers' file of an earlier run in which the user allowed the service's
        notifications."""
        settings = Path(self.home_env["XDG_CONFIG_HOME"]) / "app.tavelmir.desktop"
        settings.mkdir(parents=True, exist_ok=True)
        (settings / "permissions.json").write_text(json.dumps(
            {"version": 1, "origin": f"https://localhost:{SERVICE_PORT}",
             "answers": {"notifications": "allow"}}))

    def start_fake_notifications(self, log):
        """Starts the stand-in notification service on the session's bus; it writes what it
        is asked to `log`, one JSON object a line."""
        self.notifier = subprocess.Popen(
            ["/usr/bin/python3", str(HERE / "fake_notifications.py"), str(log)],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.notifier.stdout.close)
        self.addCleanup(stop_process, self.notifier)
        self.assertEqual(self.notifier.stdout.readline().strip(), "ready")

    def opened(self):
        """What the default handler was handed so far, in order."""
        return recorded_urls(self.opened_log)

    def press(self, key):
        self.display.run("xdotool", "key", "--clearmodifiers", key)

    def key_report(self, key, timeout=20):
        """Types the key and returns the page's report of it (the page reports each key).

        A key typed while the window manager is still giving the window the keyboard (at
        start, or after a hand-off brought the window forward) is lost: the key is typed
        again every few seconds while the page has not reported it. Only for keys whose
        second press changes nothing the case looks at."""
        deadline = time.monotonic() + timeout
        while True:
            self.press(key)
            try:
                return wait_for(lambda: [r for r in self.reports("key") if r["key"] == key],
                                max(0.1, min(5, deadline - time.monotonic())),
                                f"the page to see {key!r}")[-1]
            except Timeout:
                if time.monotonic() >= deadline:
                    raise

    def handed_out_before(self, cause, barrier_url):
        """What the default handler was handed before `barrier_url`. `cause` makes the shell
        hand barrier_url out, after whatever it handed out before; once it has arrived, a
        stray hand-out would have come first, so a negative check needs no waiting."""
        cause()
        opened = wait_for(lambda: barrier_url in self.opened() and self.opened(), 20,
                          f"the hand-out of {barrier_url} (so far: {self.opened()})")
        self.assertEqual(opened.count(barrier_url), 1, opened)
        return opened[:opened.index(barrier_url)]

    def visible_windows(self, name="^Tavelmir$"):
        return self.display.run("xdotool", "search", "--onlyvisible", "--name", name,
                                check=False).split()

    def watch_client_list(self):
        """Records every change of the window manager's client list from now on."""
        watch = ClientListWatch(self.scratch / "client-list.log", self.display, self.home_env)
        self.addCleanup(watch.stop)
        return watch

    def cover_window(self, title="Cover"):
        """Another program's window, mapped and put in front of the shell's; returns its id."""
        cover = subprocess.Popen(["xmessage", "-title", title, title.lower()],
                                 env=self.display.env(session_env(None, self.home_env)),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        self.addCleanup(stop_process, cover, True)
        window = wait_for(lambda: self.visible_windows(f"^{title}$"), 15,
                          f"the {title.lower()} window")[0]
        self.display.run("xdotool", "windowactivate", "--sync", window)
        wait_for(lambda: self.active_window() == window, 15,
                 f"the {title.lower()} window to be active (active: {self.active_window()})")
        return window

    def active_window(self):
        out = self.display.run("xdotool", "getactivewindow", check=False).strip()
        return out or None


class ClientListWatch:
    """xprop following the root window's _NET_CLIENT_LIST into a log, until stopped."""

    def __init__(self, log_path, display, home_env):
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.watcher = subprocess.Popen(["xprop", "-root", "-spy", "_NET_CLIENT_LIST"],
                                        env=display.env(session_env(None, home_env)),
                                        stdout=self.log, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        wait_for(lambda: log_path.read_text(), 10, "the client list watcher")

    def changes(self):
        """The windows of each change so far, as sets of hex ids."""
        return [set(re.findall(r"0x[0-9a-f]+", line))
                for line in self.log_path.read_text().splitlines()]

    def seen(self):
        """Every window that was in the list at some point so far."""
        return set().union(*self.changes())

    def stop(self):
        stop_process(self.watcher, True)
        self.log.close()
        return self.changes()


def script_cases(module, display_kind):
    """(ctest name, CLASS.METHOD) of every case of the module that runs on the display kind."""
    found = []
    pending = [unittest.defaultTestLoader.loadTestsFromModule(module)]
    while pending:
        for test in pending.pop(0):
            if isinstance(test, unittest.TestSuite):
                pending.append(test)
                continue
            case_class, method = type(test), test._testMethodName
            displays = getattr(getattr(case_class, method), "displays", ("x11",))
            if display_kind not in displays:
                continue
            if display_kind == "wayland":
                prefix = "e2e_wayland_"
            elif case_class.CTEST_PREFIX:
                prefix = case_class.CTEST_PREFIX
            else:
                raise SystemExit(f"{case_class.__name__} names no CTEST_PREFIX")
            found.append((prefix + method.removeprefix("test_"),
                          f"{case_class.__name__}.{method}"))
    return found


def main(*options):
    """Runs an end-to-end script: --shell PATH and --cert-dir DIR (the shell to test and its
    test certificate's folder), --display x11|wayland, the script's own `options` (each
    "--name VALUE", read as ShellTestCase.options.name) and then unittest's arguments
    (e.g. CLASS.test_NAME). With --list it prints, for the chosen display, one line
    "CTEST-NAME CLASS.test_NAME" per case and runs nothing."""
    global DISPLAY_KIND
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--shell")
    parser.add_argument("--cert-dir")
    parser.add_argument("--display", choices=("x11", "wayland"), default="x11")
    for option in options:
        parser.add_argument(option)
    args, rest = parser.parse_known_args()
    DISPLAY_KIND = args.display
    module = sys.modules["__main__"]
    if args.list:
        for name, case in script_cases(module, args.display):
            print(name, case)
        return
    if not args.shell or not args.cert_dir:
        parser.error("--shell and --cert-dir are required")
    ShellTestCase.executable, ShellTestCase.cert_dir = args.shell, Path(args.cert_dir)
    ShellTestCase.options = args
    sys.argv[1:] = rest
    unittest.main(module=module, verbosity=2)
