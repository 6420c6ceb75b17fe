#!/usr/bin/python3
"""The benchmark's HTTPS service: serves the benchmark page at every path and answers
/report?... with 204. Every request is appended to the log as "WALL-TIME<TAB>REQUEST-LINE",
with the wall time (seconds) at which its request line arrived."""
import argparse
import http.server
import ssl
import sys
import threading
import time
import urllib.parse
from pathlib import Path


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        arrived = time.time()
        with self.server.lock, open(self.server.log, "a", encoding="utf-8") as log:
            log.write(f"{arrived:.4f}\t{self.requestline}\n")
        if urllib.parse.urlsplit(self.path).path == "/report":
            self.send_response(204)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = self.server.page
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=47443)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--page", type=Path, default=Path(__file__).with_name("page.html"))
    args = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(Path(args.cert_dir) / "cert.pem", Path(args.cert_dir) / "key.pem")
    server = Server(("127.0.0.1", args.port), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.log, server.lock, server.page = args.log, threading.Lock(), args.page.read_bytes()
    Path(args.log).touch()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
