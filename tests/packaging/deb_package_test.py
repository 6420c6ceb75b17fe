#!/usr/bin/python3
"""The Debian package of the Linux edition, as built by cpack in this build folder.

Run: deb_package_test.py --deb PATH --icons DIR --cert-dir DIR [unittest arguments]
The package's program must be built for https://localhost:47443 with DIR/cert.pem as its
trusted test certificate, so that the installed copy can be started against the local test
service.
"""
import argparse
import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402

DEB = None
ICONS = None
CERT_DIR = None
APP_ID = "app.tavelmir.desktop"
HICOLOR_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
# Every file the package installs; folders are not listed.
EXPECTED_FILES = sorted(
    ["./usr/bin/tavelmir-desktop",
     "./usr/lib/tavelmir-desktop/libtavelmir-web-extension.so",
     "./usr/lib/tavelmir-desktop/backend/libtavelmir-gtk-backend.so",
     f"./usr/share/applications/{APP_ID}.desktop",
     f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
     f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
     "./usr/share/doc/tavelmir-desktop/copyright",
     "./usr/share/doc/tavelmir-desktop/changelog.gz",
     "./usr/share/man/man1/tavelmir-desktop.1.gz"]
    + [f"./usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in HICOLOR_SIZES])
KEPT_PNG = {s: f"{s}x{s}.png" for s in HICOLOR_SIZES}
KEPT_PNG[256] = "128x128@2x.png"


def run(*args, check=True, **kwargs):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=300, **kwargs)
    if check and result.returncode != 0:
        raise AssertionError(f"{args[0]} failed ({result.returncode}):\n{result.stdout}"
                             f"{result.stderr}")
    return result


def control_fields(deb):
    """The fields of the package's control file; continuation lines are joined."""
    fields, key = {}, None
    for line in run("dpkg-deb", "--field", str(deb)).stdout.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line[1:]
        else:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def contents(deb):
    """(mode, owner, path) of every regular file in the package."""
    entries = []
    for line in run("dpkg-deb", "--contents", str(deb)).stdout.splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        if mode.startswith("-"):
            entries.append((mode, owner, path))
    return entries


class Extracted:
    """The package's files in a temporary root, as dpkg would lay them out under /."""

    def __init__(self):
        self.scratch = harness.Scratch()
        self.root = self.scratch.path / "root"
        run("dpkg-deb", "--extract", str(DEB), str(self.root))
        self.control = self.scratch.path / "control"
        run("dpkg-deb", "--control", str(DEB), str(self.control))

    def remove(self):
        self.scratch.remove()


class DebPackageTest(unittest.TestCase):
    def extract(self):
        extracted = Extracted()
        self.addCleanup(extracted.remove)
        return extracted

    def test_lintian_reports_no_error(self):
        # Errors are what Debian refuses; warnings and notes are printed for the reader.
        result = run("lintian", "--no-cfg", "--fail-on", "error", "--display-level",
                     ">=warning", str(DEB), check=False)
        print(result.stdout, end="", file=sys.stderr)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [])
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_the_package_holds_exactly_its_files_owned_by_root(self):
        entries = contents(DEB)
        self.assertEqual(sorted(path for _, _, path in entries), EXPECTED_FILES)
        for mode, owner, path in entries:
            with self.subTest(path):
                self.assertEqual(owner, "root/root")
                self.assertEqual(mode, "-rwxr-xr-x" if "/bin/" in path else "-rw-r--r--")

    def test_control_names_the_package_and_the_libraries_it_needs(self):
        fields = control_fields(DEB)
        self.assertEqual(fields["Package"], "tavelmir-desktop")
        self.assertEqual(fields["Version"], "0.1.0")
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertRegex(fields["Maintainer"], r"^Tavelmir Studios <[^<>@\s]+@[^<>@\s]+>$")
        self.assertTrue(fields["Description"].startswith("Desktop shell for Tavelmir\n"))
        # Computed from the program's libraries by dpkg-shlibdeps, with minimum versions.
        depends = {re.sub(r"\s*\(.*\)", "", d.strip()) for d in fields["Depends"].split(",")}
        for package in ("libc6", "libstdc++6", "libgtk-3-0", "libwebkit2gtk-4.1-0",
                        "libglib2.0-0"):
            self.assertIn(package, depends)
        self.assertRegex(fields["Depends"], r"libc6 \(>= [0-9.]+\)")

    def test_the_program_its_back_end_and_its_web_process_extension_are_stripped(self):
        extracted = self.extract()
        for binary in ("usr/bin/tavelmir-desktop",
                       "usr/lib/tavelmir-desktop/backend/libtavelmir-gtk-backend.so",
                       "usr/lib/tavelmir-desktop/libtavelmir-web-extension.so"):
            with self.subTest(binary):
                sections = run("readelf", "--section-headers", "--wide",
                               str(extracted.root / binary)).stdout
                self.assertNotIn(".debug_info", sections)
                self.assertNotIn(".symtab", sections)
                self.assertIn(".dynsym", sections)  # still linked against its libraries

    def test_desktop_entry_metainfo_and_icons_are_what_the_desktop_reads(self):
        extracted = self.extract()
        share = extracted.root / "usr/share"
        entry = share / "applications" / f"{APP_ID}.desktop"
        run("desktop-file-validate", str(entry))
        text = entry.read_text()
        self.assertIn("\nExec=/usr/bin/tavelmir-desktop %u\n", text)
        self.assertIn(f"\nIcon={APP_ID}\n", text)
        # The class the program's window carries (WM_CLASS, Wayland's app_id).
        self.assertIn(f"\nStartupWMClass={APP_ID}\n", text)
        self.assertIn("\nMimeType=x-scheme-handler/tavelmir;\n", text)
        run("appstreamcli", "validate", "--no-net", str(share / "metainfo" /
                                                       f"{APP_ID}.metainfo.xml"))
        for size in HICOLOR_SIZES:
            with self.subTest(size=size):
                installed = share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
                self.assertEqual(installed.read_bytes(), (ICONS / KEPT_PNG[size]).read_bytes())
        self.assertEqual((share / f"icons/hicolor/scalable/apps/{APP_ID}.svg").read_bytes(),
                         (ICONS / "icon.svg").read_bytes())

    def test_maintainer_scripts_refresh_the_desktop_and_icon_caches(self):
        extracted = self.extract()
        tools = extracted.scratch.path / "tools"
        tools.mkdir()
        calls = extracted.scratch.path / "calls.log"
        for tool in ("update-desktop-database", "gtk-update-icon-cache"):
            (tools / tool).write_text(f'#!/bin/sh\necho "{tool} $*" >> "{calls}"\n')
            (tools / tool).chmod(0o755)
        env = dict(os.environ, PATH=f"{tools}:/usr/bin:/bin")
        refresh = ["update-desktop-database -q /usr/share/applications",
                   "gtk-update-icon-cache -q -t -f /usr/share/icons/hicolor"]
        cases = [("postinst", "configure", refresh), ("postinst", "abort-upgrade", []),
                 ("postrm", "remove", refresh), ("postrm", "purge", refresh),
                 ("postrm", "upgrade", [])]
        for script, action, expected in cases:
            with self.subTest(f"{script} {action}"):
                calls.unlink(missing_ok=True)
                path = extracted.control / script
                self.assertTrue(os.access(path, os.X_OK))
                run(str(path), action, env=env)
                logged = calls.read_text().splitlines() if calls.exists() else []
                self.assertEqual(logged, expected)

    def test_after_the_caches_are_refreshed_tavelmir_links_go_to_the_installed_entry(self):
        extracted = self.extract()
        home = harness.fresh_home(extracted.scratch.path / "home")
        share = extracted.root / "usr/share"
        applications = share / "applications"
        env = dict(os.environ, **home, XDG_DATA_DIRS=str(share))
        env.pop("XDG_CONFIG_DIRS", None)
        # What postinst does for /usr/share, done for the extracted root.
        run("update-desktop-database", "-q", str(applications), env=env)
        self.assertEqual(run("xdg-mime", "query", "default", "x-scheme-handler/tavelmir",
                             env=env).stdout.strip(), f"{APP_ID}.desktop")
        # GIO hides an entry whose program is missing: with the program where Exec says it
        # is (here: the extracted one), GIO picks the entry too.
        entry = applications / f"{APP_ID}.desktop"
        entry.write_text(entry.read_text().replace(
            "Exec=/usr/bin/tavelmir-desktop", f"Exec={extracted.root}/usr/bin/tavelmir-desktop"))
        answer = run("gio", "mime", "x-scheme-handler/tavelmir", env=env).stdout
        self.assertRegex(answer, rf"Default application for [^:]*: {re.escape(APP_ID)}\.desktop")

    def test_the_extracted_program_starts_and_shows_its_window(self):
        extracted = self.extract()
        display = harness.XDisplay().start()
        self.addCleanup(display.stop)
        service = harness.LocalService(CERT_DIR, extracted.scratch.path / "requests.log",
                                       harness.TEST_PAGE)
        self.addCleanup(service.stop)
        service.start()
        home = harness.fresh_home(extracted.scratch.path / "home")
        output = extracted.scratch.path / "shell"
        output.mkdir()
        shell = harness.Shell(extracted.root / "usr/bin/tavelmir-desktop", display, home, output)
        self.addCleanup(shell.stop)
        shell.start()
        window = shell.wait_for_window(timeout=60)
        self.assertEqual(display.run("xdotool", "getwindowname", window).strip(), "Tavelmir")
        service.wait_for_request("GET / ", timeout=60)
        display.run("wmctrl", "-i", "-c", hex(int(window)))
        self.assertEqual(shell.wait(timeout=30), 0)


def main():
    global DEB, ICONS, CERT_DIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True, type=Path)
    parser.add_argument("--icons", required=True, type=Path)
    parser.add_argument("--cert-dir", required=True, type=Path)
    args, rest = parser.parse_known_args()
    DEB, ICONS, CERT_DIR = args.deb, args.icons, args.cert_dir
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
