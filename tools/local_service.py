#!/usr/bin/python3
"""A local HTTPS stand-in for the hosted service, for the end-to-end tests and the demo.

Serves one HTML page (--page FILE) at every path, answers /report?... beacons with 204,
/redirect?to=URL with a 302 to URL and /download?... with a file (see send_download), and
appends every request line to the
log file, with the request's Cookie header after a tab. With --times-log, every request line
also goes to that file after the wall time (seconds) at which it arrived and a tab, for the
benchmarks, which time a program from its launch to its requests. A first visit without a cookie gets a
persistent one, so a test can see the web view profile keep it across runs. With
--handshake-log, every connection whose TLS handshake fails adds a line with the error to
that file (a WebKit client that refuses the certificate resets the connection).
"""
import argparse
import http.server
import secrets
import ssl
import sys
import threading
import time
import urllib.parse
from pathlib import Path

COOKIE_NAME = "tavelmir_e2e"


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "TavelmirTestService/1"
    protocol_version = "HTTP/1.1"

    def log_request_line(self):
        arrived = time.time()
        cookie = self.headers.get("Cookie", "")
        language = self.headers.get("Accept-Language", "")
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(f"{self.requestline}\tcookie={cookie}\tlanguage={language}\n")
            if self.server.times_log:
                with open(self.server.times_log, "a", encoding="utf-8") as log:
                    log.write(f"{arrived:.4f}\t{self.requestline}\n")

    def do_GET(self):
        self.log_request_line()
        path = urllib.parse.urlsplit(self.path).path
        if path == "/report":
            self.send_response(204)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/redirect":
            target = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))
            self.send_response(302)
            self.send_header("Location", target.get("to", "/"))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path.startswith("/download"):
            self.send_download(dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query)))
            return
        if path == "/" and self.server.root_delay > 0:
            time.sleep(self.server.root_delay)
        body = self.server.page
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        if COOKIE_NAME + "=" not in self.headers.get("Cookie", ""):
            value = secrets.token_hex(8)
            self.send_header(
                "Set-Cookie",
                f"{COOKIE_NAME}={value}; Max-Age=86400; Path=/; Secure; SameSite=Lax")
        self.end_headers()
        self.wfile.write(body)

    def send_download(self, query):
        """`size` bytes of download_bytes(size) as `type` (application/octet-stream), with
        `disposition` as the Content-Disposition header when given; with drop=1 the connection
        is closed after half of them."""
        body = download_bytes(int(query.get("size", "1000")))
        self.send_response(200)
        self.send_header("Content-Type", query.get("type", "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        if "disposition" in query:
            # Header values go out as Latin-1: send the name's UTF-8 bytes as they are.
            self.send_header("Content-Disposition",
                             query["disposition"].encode("utf-8").decode("latin-1"))
        self.end_headers()
        if query.get("drop") == "1":
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            time.sleep(0.5)
            self.close_connection = True
            self.connection.shutdown(2)
            return
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        self.rfile.read(min(length, 1 << 20))
        self.do_GET()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass  # the request log file is the record


def download_bytes(size):
    """The bytes of a test download: every byte value, in an order that shows a shift."""
    return bytes((i * 7 + i // 256) % 256 for i in range(size))


# How long a connection may take to finish its TLS handshake.
HANDSHAKE_TIMEOUT = 10.0


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    handshake_log = None
    times_log = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the connection's own thread, not inside accept(): a client
        # that connects and says nothing yet (a browser's speculative connection) would
        # otherwise hold up every connection after it. A failed one never becomes a request.
        try:
            request.settimeout(HANDSHAKE_TIMEOUT)
            request.do_handshake()
            request.settimeout(None)
        except OSError as error:
            if self.handshake_log:
                reason = getattr(error, "reason", None) or error
                with self.log_lock, open(self.handshake_log, "a", encoding="utf-8") as log:
                    log.write(f"{type(error).__name__}: {reason}\n")
            return
        super().finish_request(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=47443)
    parser.add_argument("--cert-dir", required=True, help="folder with cert.pem and key.pem")
    parser.add_argument("--log", required=True, help="file that receives every request line")
    parser.add_argument("--root-delay", type=float, default=0.0,
                        help="seconds to wait before answering /")
    parser.add_argument("--page", type=Path, required=True, help="HTML file to serve")
    parser.add_argument("--handshake-log", help="file that receives every failed TLS handshake")
    parser.add_argument("--times-log", help="file that receives every request line after the "
                        "wall time of its arrival")
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    cert_dir = Path(args.cert_dir)
    context.load_cert_chain(cert_dir / "cert.pem", cert_dir / "key.pem")

    # Loopback only: the service is for this machine's shell.
    server = Server(("127.0.0.1", args.port), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    server.log_path = args.log
    server.handshake_log = args.handshake_log
    server.times_log = args.times_log
    server.log_lock = threading.Lock()
    server.root_delay = args.root_delay
    server.page = args.page.read_bytes()
    Path(args.log).touch()
    print(f"serving https://localhost:{args.port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
