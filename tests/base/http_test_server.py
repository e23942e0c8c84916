#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the HTTP client's tests.

  http_test_server.py start PORTFILE   starts the server in the background, writes its port to
                                       PORTFILE and returns once it listens
  http_test_server.py stop PORTFILE    asks the server named in PORTFILE to stop

The server stops by itself after an hour without a request, and after 100 minutes in any case.
Its own output goes nowhere, so the test runner never waits on it.

Addresses (query arguments in brackets):
  /short                 200 with the body "hello" and a Content-Length
  /status/<code>         that status with the body "status <code>" [size: a body of that many bytes]
  /retry/<value>         503 with "Retry-After: <value>"
  /chunked               200, chunked, in five pieces a little apart
  /redirect              301 to /short
  /slow                  200, chunked, one 8-byte piece every 50 ms for 20 s
  /stall                 nothing for [ms] milliseconds, then 200 "late"
  /stall-body            200, chunked: "first", then nothing for [ms] milliseconds, then "last"
  /early-close           200 announcing 1000 bytes, sends "0123456789" and closes the connection
  /big                   200 with [size] bytes ("x", or with [counted] byte i of the body is i mod 251);
                         chunked unless [length] is given, which is then the announced Content-Length
  /echo                  200, a JSON record of the method, path, headers and body of the request
  /log                   200, a JSON list of the paths asked for so far
  /quit                  stops the server
"""

import json
import os
import sys
import threading
import time
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loopback_server  # noqa: E402

seen_paths = []
seen_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD" and status not in (204, 304):  # these announce a length but send nothing
            self.wfile.write(body)

    def send_chunk(self, data):
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
        self.wfile.flush()

    def start_chunked(self, status=200):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()

    def handle_any(self):
        loopback_server.touch()
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        path = url.path
        with seen_lock:
            seen_paths.append(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        try:
            self.route(path, query, body)
        except (BrokenPipeError, ConnectionResetError, ConnectionAbortedError):
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any

    def route(self, path, query, body):
        if path == "/short":
            self.send_body(200, b"hello")
        elif path.startswith("/status/"):
            code = int(path.split("/")[2])
            size = int(query.get("size", "-1"))
            data = b"e" * size if size >= 0 else b"status %d" % code
            self.send_body(code, data)
        elif path.startswith("/retry/"):
            value = urllib.parse.unquote(path[len("/retry/"):])
            self.send_body(503, b"busy", extra=[("Retry-After", value)])
        elif path == "/chunked":
            self.start_chunked()
            for piece in (b"alpha-", b"beta-", b"gamma-", b"delta-", b"epsilon"):
                self.send_chunk(piece)
                time.sleep(0.02)
            self.send_chunk(b"")
        elif path == "/redirect":
            self.send_body(301, b"moved", extra=[("Location", "/short")])
        elif path == "/slow":
            self.start_chunked()
            for _ in range(400):
                self.send_chunk(b"slowdata")
                time.sleep(0.05)
            self.send_chunk(b"")
        elif path == "/stall":
            time.sleep(int(query.get("ms", "3000")) / 1000.0)
            self.send_body(200, b"late")
        elif path == "/stall-body":
            self.start_chunked()
            self.send_chunk(b"first")
            time.sleep(int(query.get("ms", "3000")) / 1000.0)
            self.send_chunk(b"last")
            self.send_chunk(b"")
        elif path == "/early-close":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/big":
            size = int(query.get("size", "0"))
            if "length" in query:
                self.send_response(200)
                self.send_header("Content-Length", query["length"])
                self.end_headers()
            else:
                self.start_chunked()
            counted = "counted" in query
            block = bytes(range(251)) * 263 if counted else b"x" * 65536
            sent = 0
            while sent < size:
                n = min(65536, size - sent)
                piece = block[sent % 251:sent % 251 + n] if counted else block[:n]
                if "length" in query:
                    self.wfile.write(piece)
                else:
                    self.send_chunk(piece)
                sent += n
            if "length" in query:
                self.wfile.flush()
            else:
                self.send_chunk(b"")
        elif path == "/echo":
            record = {
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": body.decode("latin-1"),
            }
            self.send_body(200, json.dumps(record).encode(), "application/json")
        elif path == "/log":
            with seen_lock:
                data = json.dumps(seen_paths).encode()
            self.send_body(200, data, "application/json")
        elif path == "/quit":
            self.send_body(200, b"bye")
            threading.Thread(target=self.server.shutdown, daemon=True).start()
        else:
            self.send_body(404, b"not found")


if __name__ == "__main__":
    loopback_server.main(__file__, Handler, "HTTP test server")
