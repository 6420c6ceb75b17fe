#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox when the service cannot be reached: the
shell's own page in place of the engine's error page, and the service page again with no
input once the service answers.

Run: offline_page_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
The shell must be built for https://localhost:47443 with DIR/cert.pem as its trusted test
certificate. Run it in a network namespace of its own (the network-change case adds an
address to its loopback interface, and skips itself when other interfaces exist).
"""
import random
import re
import socket
import subprocess
import tempfile
import time
from pathlib import Path

import harness

# The own page as the sessions' light GTK theme draws it (dark on a dark desktop).
BACKGROUND = "#F6F6FA"  # the own page's background
RETRY_BLUE = "#2450D8"  # its Retry link


def change_network():
    """Adds an address, and with it a route, to the loopback interface of this namespace:
    a change the system's network monitor reports."""
    address = f"10.{random.randint(16, 250)}.{random.randint(0, 255)}.1/24"
    subprocess.run(["ip", "address", "add", address, "dev", "lo"], check=True, timeout=20)


def own_namespace():
    """True where the loopback interface is the only one: a namespace made for the test."""
    return [name for _, name in socket.if_nameindex()] == ["lo"]


FAILED = re.compile(r"tavelmir: (\S+) could not be loaded \(.*\): (.*)")


class OfflinePageTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_offline_"

    def setUp(self):
        # The service starts when a case says so: the shell meets a closed port first.
        self.start_session(with_service=False)
        self.shell = None

    def start_service(self, cert_dir=None):
        """Starts the service (with the certificate of `cert_dir` when given); returns how
        long that took, waiting for the port's turn included."""
        began = time.monotonic()
        if cert_dir is not None:
            self.service = harness.LocalService(cert_dir, self.scratch / "requests.log",
                                                harness.TEST_PAGE)
            self.addCleanup(self.service.stop)
        self.service.start()
        return time.monotonic() - began

    def wait_for_port_turn(self):
        """Waits until no run of another build folder holds the service port's lock, so
        that the service starts soon after the shell, while the retries are still close
        together. (The lock is taken for good by start_service.)"""
        path = Path(tempfile.gettempdir()) / f"tavelmir-e2e-{harness.SERVICE_PORT}.lock"
        with open(path, "w") as probe:
            harness.wait_for(lambda: harness.try_lock(probe), harness.PORT_WAIT,
                             "the service port's turn")

    def failures(self):
        """(URL, the cause as the own page tells it) of every load shown as failed so far."""
        return FAILED.findall(self.shell.error_output())

    def wait_for_failure(self, url_end, count=1, timeout=30):
        return harness.wait_for(
            lambda: len([f for f in self.failures() if f[0].endswith(url_end)]) >= count and
            self.failures()[-1], timeout, f"a failed load of {url_end}")

    def client_colours(self):
        return self.window_colours(self.shell.window)

    def wait_for_own_page(self, timeout=2.0):
        """The own page painted: its background with the Retry link on it."""
        harness.wait_for(lambda: {BACKGROUND, RETRY_BLUE} <= self.client_colours(), timeout,
                         "the shell's own page")

    def start_offline(self, args=()):
        """The shell launched while nothing listens on the service's port; returns the
        first failure once the own page shows."""
        self.wait_for_port_turn()
        self.assertFalse(harness.port_in_use(harness.SERVICE_PORT), "the service port is closed")
        self.shell = self.launch(args)
        self.shell.wait_for_window()
        failure = self.wait_for_failure("/")
        self.wait_for_own_page()
        return failure

    def requests_of(self, path):
        return [r for r, _ in self.service.requests() if r.startswith(f"GET {path} ")]

    def test_a_closed_port_shows_the_own_page_and_the_service_page_returns_with_no_input(self):
        url, cause = self.start_offline()
        self.assertEqual(url, "https://localhost:47443/")
        self.assertEqual(cause, "The service is not answering.")
        self.assertEqual(self.opened(), [], "nothing handed out")

        # The retries 1, 2 and 4 s apart: the service is asked for within 5 s of opening,
        # unless another run took the port in between and the delays have grown meanwhile.
        waited = self.start_service()
        self.service.wait_for_request("GET / ", timeout=5 if waited < 2 else 30)
        self.service.wait_for_request("GET /report?event=load", timeout=30)
        harness.wait_for(lambda: BACKGROUND not in self.client_colours(), 10,
                         "the service page in place of the own page")
        self.assertEqual(self.opened(), [], "nothing handed out")

    def test_a_deep_link_handed_over_while_offline_is_the_page_loaded_on_recovery(self):
        self.start_offline()
        later = self.launch(args=["tavelmir://open/story?id=42"], name="later")
        self.assertEqual(later.wait(timeout=30), 0)
        self.wait_for_failure("/story/42")
        self.wait_for_own_page(timeout=10)

        self.start_service()
        self.service.wait_for_request("GET /story/42 ", timeout=30)
        self.service.wait_for_request("GET /report?event=load", timeout=30)
        self.assertEqual(self.service.requests()[0][0].split(" ")[1], "/story/42",
                         "the link's page is the first one asked for")
        self.assertEqual(self.requests_of("/"), [])
        self.assertEqual(self.opened(), [])

    def test_a_network_change_retries_at_once(self):
        if not own_namespace():
            self.skipTest("needs a network namespace of its own (unshare -n)")
        self.start_offline()
        # The timer's retries, 1 + 2 + 4 + 8 s apart: the next one is 15 s away.
        self.wait_for_failure("/", count=5, timeout=30)
        self.start_service()
        changed = time.monotonic()
        change_network()
        self.service.wait_for_request("GET / ", timeout=10)
        self.assertLess(time.monotonic() - changed, 10.0, "sooner than the timer's retry")

    def test_an_untrusted_certificate_is_named_and_retried_no_faster_than_the_back_off(self):
        other = harness.Scratch()
        self.addCleanup(other.remove)
        subprocess.run([str(harness.MAKE_TEST_CERT), str(other.path)], check=True,
                       timeout=60, stdout=subprocess.DEVNULL)
        self.start_service(cert_dir=other.path)
        self.shell = self.launch()
        self.shell.wait_for_window()
        url, cause = self.wait_for_failure("/")
        self.assertEqual(url, "https://localhost:47443/")
        self.assertIn("certificate", cause)
        self.wait_for_own_page()
        started = time.monotonic()
        per_load = max(1, len(self.service.failed_handshakes()))
        time.sleep(max(0.0, 20.0 - (time.monotonic() - started)))
        attempts = len([f for f in self.failures() if f[0] == url])
        # Retries 1, 2, 4 and 8 s apart fit four in 20 s, the first failure aside.
        self.assertGreaterEqual(attempts, 3, "the timer retries; failed handshakes: "
                                f"{self.service.failed_handshakes()}")
        self.assertLessEqual(attempts, 6, f"no faster than the back-off: {attempts}")
        handshakes = len(self.service.failed_handshakes())
        self.assertLessEqual(handshakes, per_load * 6, "each retry one load's connections")
        self.assertEqual(self.service.requests(), [], "nothing passes the handshake")
        self.assertEqual(self.opened(), [])


if __name__ == "__main__":
    harness.main()
