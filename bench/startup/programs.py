"""The programs the benchmarks compare, and how each is launched against the local service:
the shell, the bare WebKitGTK program (WebKit's default rendering and the software path) and
chromium --app. Commands may hold {profile} (a folder of the run's own) and {url}; a later
launch's command also {story} (a deep link's story id)."""
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import local_session  # noqa: E402

ORIGIN = f"https://localhost:{local_session.SERVICE_PORT}"


class Program:
    def __init__(self, name, command, later_command=None, env=None, start_url=True):
        self.name, self.command, self.later_command = name, command, later_command
        self.env = env or {}
        self.start_url = start_url  # whether the command names the page (the shell knows it)

    def launch_command(self, profile, url):
        return [part.format(profile=profile, url=url) for part in self.command]

    def later_launch_command(self, profile, story):
        return [part.format(profile=profile, story=story) for part in self.later_command]


def shell(path):
    return Program("shell", [path], [path, "tavelmir://open/story?id={story}"],
                   env={"TAVELMIR_STARTUP_TRACE": "1"}, start_url=False)


def shell_variant(path, assignments):
    """The shell with extra environment variables, "NAME=VALUE,NAME=VALUE"."""
    program = shell(path)
    program.name = f"shell {assignments}"
    for assignment in assignments.split(","):
        name, _, value = assignment.partition("=")
        program.env[name.strip()] = value
    return program


def bare(path, cert_dir, software):
    command = [path, "{url}", str(Path(cert_dir) / "cert.pem")]
    if software:
        return Program("bare WebKitGTK, software", command,
                       env={"WEBKIT_DISABLE_COMPOSITING_MODE": "1"})
    return Program("bare WebKitGTK", command)


def chromium(path):
    flags = ["--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
             "--ignore-certificate-errors", "--disable-background-networking"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
    return Program("chromium --app", [path, *flags, "--app={url}"],
                   [path, *flags, "--app=" + ORIGIN + "/story/{story}"])
