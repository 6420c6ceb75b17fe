"""What runs the shell on this machine: a private X display with a window manager, the
local HTTPS service on its fixed port, and the shell itself in a home of its own. scripts/run
(run_shell.py), the benchmarks and the end-to-end tests start these; every process started
here is bounded by timeouts and stopped again by its own id.
"""
import fcntl
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SERVICE_PORT = 47443
PORT_WAIT = 240  # seconds another run may hold the service port


class Started:
    """Something with processes of its own: start() runs _start() and returns self; a start
    that fails half-way stops what it had started before the error goes on."""

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self):
        raise NotImplementedError

    def stop(self):
        raise NotImplementedError


class Display(Started):
    """A private display; `kind` is "x11" or "wayland"."""

    kind = None

    def env(self, base):
        raise NotImplementedError

    def screenshot(self, path):
        raise NotImplementedError

    def pixel(self, image, x, y):
        """The pixel's colour as upper-case hex RRGGBB."""
        out = subprocess.run(["convert", str(image), "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                             capture_output=True, text=True, timeout=30, check=True).stdout
        return out.strip().upper()[:6]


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


class XDisplay(Display):
    """Xvfb on the first free display number (-displayfd) with openbox managing it."""

    kind = "x11"

    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        self.server = self.window_manager = self.window_manager_log = None
        self.name = None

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

    def stop(self):
        stop_process(self.window_manager)
        stop_process(self.server)
        if self.window_manager_log:
            self.window_manager_log.close()


class LocalService(Started):
    """local_service.py on port 47443 with the test certificate, serving `page` (an HTML
    file) at every path. With `timed`, the service also records when each request arrived
    (timed_requests)."""

    def __init__(self, cert_dir, log_path, page, root_delay=0.0, timed=False):
        self.cert_dir, self.log_path = Path(cert_dir), Path(log_path)
        self.handshake_log_path = self.log_path.with_name(self.log_path.name + ".handshakes")
        self.times_log_path = self.log_path.with_name(self.log_path.name + ".times")
        self.root_delay, self.page, self.timed = root_delay, page, timed
        self.process = self.errors = self.port_lock = None

    def _start(self):
        # The port is fixed, so runs of other build folders on this machine take turns.
        self.port_lock = open(Path(tempfile.gettempdir()) / f"tavelmir-e2e-{SERVICE_PORT}.lock",
                              "w")
        wait_for(lambda: try_lock(self.port_lock), PORT_WAIT, f"our turn on port {SERVICE_PORT}")
        wait_for(lambda: not port_in_use(SERVICE_PORT), PORT_WAIT,
                 f"port {SERVICE_PORT} to be free")
        command = [sys.executable, str(HERE / "local_service.py"), "--port", str(SERVICE_PORT),
                   "--cert-dir", str(self.cert_dir), "--log", str(self.log_path),
                   "--handshake-log", str(self.handshake_log_path),
                   "--root-delay", str(self.root_delay), "--page", str(self.page)]
        if self.timed:
            command += ["--times-log", str(self.times_log_path)]
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=self.errors)
        wait_for(lambda: self.process.poll() is not None or self.answers_tls(), 20,
                 "the local service")
        if self.process.poll() is not None:
            self.errors.seek(0)
            raise AssertionError("the local service ended: " + self.errors.read())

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
        return [(request, cookie) for request, cookie, _ in self.requests_with_languages()]

    def requests_with_languages(self):
        """Every request so far as (request line, cookie header, Accept-Language header)."""
        if not self.log_path.exists():
            return []
        entries = []
        for line in self.log_path.read_text(encoding="utf-8").splitlines():
            request, _, rest = line.partition("\tcookie=")
            cookie, _, language = rest.partition("\tlanguage=")
            entries.append((request, cookie, language))
        return entries

    def timed_requests(self, since=0.0):
        """(wall time, request line) of every request that arrived at or after `since` (wall
        seconds); the service must have been started with `timed`."""
        if not self.times_log_path.exists():
            return []
        text = self.times_log_path.read_text(encoding="utf-8")
        entries = []
        # A line still being written has no newline yet: it is read on the next call.
        for line in text[:text.rfind("\n") + 1].splitlines():
            stamp, _, request = line.partition("\t")
            if float(stamp) >= since:
                entries.append((float(stamp), request))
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
