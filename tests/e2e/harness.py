"""Pieces of the Linux end-to-end tests: a private display (X with a window manager, or a
headless Wayland compositor), the local HTTPS test service, and the shell itself with a
fresh home. Every process started here is bounded by timeouts and stopped again by its own
id.

The scripts run on X unless given --display wayland: then the same cases run under weston's
headless back end, with no X server and DISPLAY unset. A case that needs what only X gives
(xdotool, wmctrl, xprop, typing keys) skips itself there with its reason; when the
compositor cannot start, every case is skipped with WAYLAND_UNAVAILABLE in its message.
"""
import argparse
import fcntl
import http.server
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SERVICE_PORT = 47443
PORT_WAIT = 240  # seconds another run may hold the service port
# What a Wayland case reports when it is skipped because weston could not start; ctest
# counts such a case as skipped (SKIP_REGULAR_EXPRESSION).
WAYLAND_UNAVAILABLE = "Wayland compositor unavailable"
# The colour of the compositor's desktop: everything else in a screenshot is a window.
WAYLAND_DESKTOP = "00FF00"
# The display kind the script's cases run on: "x11" or "wayland" (--display).
DISPLAY_KIND = "x11"


class Timeout(AssertionError):
    pass


def wait_for(predicate, timeout, what):
    """Polls predicate until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Timeout(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def stop_process(process, group=False, grace=5.0):
    """Ends a process we started (and, with group, the process group it leads)."""
    if process is None:
        return
    if process.poll() is not None:
        if group:  # helpers may outlive the leader
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return
    try:
        if group:
            os.killpg(process.pid, signal.SIGTERM)
        else:
            process.terminate()
        process.wait(timeout=grace)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            if group:
                os.killpg(process.pid, signal.SIGKILL)
            else:
                process.kill()
        except ProcessLookupError:
            pass
        process.wait(timeout=grace)


class XDisplay:
    """Xvfb on the first free display number (-displayfd) with openbox managing it."""

    kind = "x11"

    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        self.server = self.window_manager = self.window_manager_log = None
        self.name = None

    def start(self):
        try:
            return self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            # -noreset: a probe that connects and leaves before openbox does must not make
            # the server reset under openbox's first connection.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_end, "rb", buffering=0) as channel:
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.server.poll() is not None:
                    raise Timeout("Xvfb did not report a display number")
                chunk = channel.read(1)
                if not chunk:
                    raise Timeout("Xvfb closed the display channel")
                number += chunk
        self.name = ":" + number.decode().strip()
        self.window_manager_log = tempfile.TemporaryFile(mode="w+")
        self.window_manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env(os.environ),
            stdout=self.window_manager_log, stderr=subprocess.STDOUT)

        def ready():
            if self.window_manager.poll() is not None:
                self.window_manager_log.seek(0)
                log = os.read(self.window_manager_log.fileno(), 4096).decode(errors="replace")
                raise AssertionError(f"openbox ended ({self.window_manager.returncode}) on "
                                     f"{self.name}: {log}")
            return self.window_manager_ready()
        wait_for(ready, 20, "openbox")
        return self

    def env(self, base):
        env = dict(base)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, *args, check=True, timeout=20):
        result = subprocess.run(list(args), env=self.env(os.environ), capture_output=True,
                                text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError(f"{args[0]} failed ({result.returncode}): {result.stderr}")
        return result.stdout

    def window_manager_ready(self):
        out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id #" in out

    def screenshot(self, path):
        self.run("import", "-window", "root", str(path), timeout=30)
        return path

    def pixel(self, image, x, y):
        """The pixel's colour as upper-case hex RRGGBB."""
        out = subprocess.run(["convert", str(image), "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                             capture_output=True, text=True, timeout=30, check=True).stdout
        return out.strip().upper()[:6]

    def stop(self):
        stop_process(self.window_manager)
        stop_process(self.server)
        if self.window_manager_log:
            self.window_manager_log.close()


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


class WaylandDisplay:
    """weston's headless back end with its desktop shell on a socket of its own, drawn in
    memory (pixman) so that screenshots show what clients painted. The desktop is one plain
    colour, so a window is what differs from it. There is no seat: nothing can be typed.
    Clients reach it by the socket's absolute path in WAYLAND_DISPLAY, with DISPLAY unset."""

    kind = "wayland"

    def __init__(self, folder, width=1920, height=1080):
        self.folder, self.width, self.height = Path(folder), width, height
        self.server = self.log = None
        self.name = None

    def start(self):
        try:
            return self._start()
        except BaseException:
            self.stop()
            raise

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
        return self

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

    def pixel(self, image, x, y):
        return XDisplay.pixel(self, image, x, y)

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


class TestService:
    """tests/e2e/test_service.py on port 47443 with the build's test certificate."""

    def __init__(self, cert_dir, log_path, root_delay=0.0, page=None):
        self.cert_dir, self.log_path = Path(cert_dir), Path(log_path)
        self.handshake_log_path = self.log_path.with_name(self.log_path.name + ".handshakes")
        self.root_delay, self.page = root_delay, page
        self.process = self.errors = self.port_lock = None

    def start(self):
        try:
            return self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        # The port is fixed, so test runs of other build folders on this machine take turns.
        self.port_lock = open(Path(tempfile.gettempdir()) / f"tavelmir-e2e-{SERVICE_PORT}.lock",
                              "w")
        wait_for(lambda: try_lock(self.port_lock), PORT_WAIT, f"our turn on port {SERVICE_PORT}")
        wait_for(lambda: not port_in_use(SERVICE_PORT), PORT_WAIT,
                 f"port {SERVICE_PORT} to be free")
        command = [sys.executable, str(HERE / "test_service.py"), "--port", str(SERVICE_PORT),
                   "--cert-dir", str(self.cert_dir), "--log", str(self.log_path),
                   "--handshake-log", str(self.handshake_log_path),
                   "--root-delay", str(self.root_delay)]
        if self.page:
            command += ["--page", str(self.page)]
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=self.errors)
        wait_for(lambda: self.process.poll() is not None or self.answers_tls(), 20,
                 "the test service")
        if self.process.poll() is not None:
            self.errors.seek(0)
            raise AssertionError("the test service ended: " + self.errors.read())
        return self

    def answers_tls(self):
        context = ssl.create_default_context(cafile=str(self.cert_dir / "cert.pem"))
        try:
            with socket.create_connection(("localhost", SERVICE_PORT), timeout=1) as raw:
                with context.wrap_socket(raw, server_hostname="localhost"):
                    return True
        except OSError:
            return False

    def requests(self):
        """Every request so far as (request line, cookie header)."""
        if not self.log_path.exists():
            return []
        entries = []
        for line in self.log_path.read_text(encoding="utf-8").splitlines():
            request, _, cookie = line.partition("\tcookie=")
            entries.append((request, cookie))
        return entries

    def failed_handshakes(self):
        """The error of every connection whose TLS handshake failed so far."""
        if not self.handshake_log_path.exists():
            return []
        return self.handshake_log_path.read_text(encoding="utf-8").splitlines()

    def wait_for_request(self, prefix, timeout=30):
        return wait_for(lambda: next((r for r in self.requests() if r[0].startswith(prefix)), None),
                        timeout, f"a request starting with {prefix!r}")

    def stop(self):
        stop_process(self.process)
        if self.errors:
            self.errors.close()
        if self.port_lock:
            self.port_lock.close()  # releases the lock
            self.port_lock = None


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


def try_lock(file):
    try:
        fcntl.flock(file, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


def port_in_use(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def fresh_home(root):
    """A home with its own XDG folders, as a first run for a new user would see it."""
    home = Path(root)
    folders = {"XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config", "XDG_CACHE_HOME": "cache",
               "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "runtime"}
    env = {"HOME": str(home)}
    for name, folder in folders.items():
        path = home / folder
        path.mkdir(parents=True, exist_ok=True, mode=0o700)
        path.chmod(0o700)  # whatever the umask: the runtime folder must be private
        env[name] = str(path)
    return env


def install_url_recorder(home_env, log_path):
    """Makes a recorder the user's default handler for web, e-mail and telephone links:
    every URL handed to it is appended to log_path."""
    applications = Path(home_env["XDG_DATA_HOME"]) / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    script = applications / "tavelmir-test-record-url"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{log_path}"\n')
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


def session_env(display, home_env):
    """The environment of a program in the test's session: its home, its display (or none)."""
    # Neither the session's folders nor a launcher's token of the session running the tests.
    env = {key: value for key, value in os.environ.items()
           if not key.startswith("XDG_") and key != "DESKTOP_STARTUP_ID"}
    env.update(home_env)
    if display:
        return display.env(env)
    env.pop("DISPLAY", None)
    return env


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


class Shell:
    """The tavelmir-desktop executable in its own process group."""

    def __init__(self, executable, display, home_env, output_dir, args=(), env=None):
        self.executable, self.display = executable, display
        self.home_env, self.output_dir, self.args = home_env, Path(output_dir), list(args)
        self.extra_env = dict(env or {})
        self.process = None
        self.window = None

    def start(self):
        env = session_env(self.display, self.home_env)
        env.update(self.extra_env)
        self.stdout = open(self.output_dir / "shell.stdout", "w")
        self.stderr = open(self.output_dir / "shell.stderr", "w")
        self.process = subprocess.Popen([str(self.executable), *self.args], env=env,
                                        stdout=self.stdout, stderr=self.stderr,
                                        start_new_session=True)
        return self

    def wait_for_window(self, timeout=30):
        """On X the window's id; on Wayland, where a window has none that others can see,
        the box it takes in a screenshot, once something besides the desktop shows."""
        shot = self.output_dir / "window.png"

        def find():
            if self.process.poll() is not None:
                raise AssertionError(f"the shell ended early ({self.process.returncode}): "
                                     + self.error_output())
            if self.display.kind == "wayland":
                return self.display.window_box(self.display.screenshot(shot))
            out = self.display.run("xdotool", "search", "--onlyvisible", "--name", "^Tavelmir$",
                                   check=False)
            ids = out.split()
            return ids[0] if ids else None
        self.window = wait_for(find, timeout, "the Tavelmir window")
        return self.window

    def terminate(self, timeout=30):
        """Sends SIGTERM to the shell alone, as a session ending does; returns its status."""
        self.process.send_signal(signal.SIGTERM)
        return self.wait(timeout=timeout)

    def wait(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Timeout(f"the shell did not end within {timeout} s")

    def error_output(self):
        if not self.stderr.closed:
            self.stderr.flush()
        return (self.output_dir / "shell.stderr").read_text(errors="replace")

    def stop(self):
        stop_process(self.process, group=True)
        for stream in (getattr(self, "stdout", None), getattr(self, "stderr", None)):
            if stream:
                stream.close()


def client_geometry(display, window):
    """Absolute x, y, width and height of a client window (without the frame)."""
    out = display.run("xwininfo", "-id", window)
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


class Scratch:
    """A temporary folder that is removed again, unless the test asks to keep it."""

    def __init__(self):
        self.path = Path(tempfile.mkdtemp(prefix="tavelmir-e2e-"))

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def start_session(case, cert_dir, page=None, root_delay=0.0, home=None, record_urls=True):
    """Gives a test case what it runs in, each piece stopped or removed at the case's cleanup:
    a scratch folder (case.scratch), a private display of the script's kind (case.display),
    the local HTTPS
    test service (case.service, its request log in the scratch folder; `page`, a text, as
    its start page when given) and a fresh home (case.home_env, or `home`), whose default
    handler records what it is handed in case.opened_log unless `record_urls` is false."""
    scratch = Scratch()
    case.addCleanup(scratch.remove)
    case.scratch = scratch.path
    page_file = None
    if page is not None:
        page_file = case.scratch / "page.html"
        page_file.write_text(page)
    case.display = open_display(case.scratch / "display")
    case.addCleanup(case.display.stop)
    case.service = TestService(cert_dir, case.scratch / "requests.log", root_delay=root_delay,
                               page=page_file)
    case.addCleanup(case.service.stop)
    case.service.start()
    case.home_env = home or fresh_home(case.scratch / "home")
    case.opened_log = case.scratch / "opened.log"
    if record_urls:
        install_url_recorder(case.home_env, case.opened_log)


def read_arguments(*options):
    """The options of an end-to-end script: --shell and --cert-dir, which every script
    takes, --display (x11 or wayland; sets DISPLAY_KIND), and its own `options` (None when
    not given). What is left of the command line stays in sys.argv for unittest."""
    global DISPLAY_KIND
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--shell", required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--display", choices=("x11", "wayland"), default="x11")
    for option in options:
        parser.add_argument(option)
    args, rest = parser.parse_known_args()
    sys.argv[1:] = rest
    DISPLAY_KIND = args.display
    return args
