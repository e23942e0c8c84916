#!/usr/bin/env python3
"""A stand-in of the Claude Messages API on 127.0.0.1 for the AI client's tests.

  claude_test_server.py start PORTFILE   starts the server in the background, writes its port to
                                         PORTFILE and returns once it listens
  claude_test_server.py stop PORTFILE    asks the server named in PORTFILE to stop

The server stops by itself after an hour without a request, and after 100 minutes in any case.

A test first asks for a session of its own, so that tests running at the same time never share state:
  POST /control           body {"scenarios": [name, ...]} -> {"session": id}
Each POST /session/<id>/v1/messages takes the next scenario of its list (the last one repeats) and is
logged; a test points the client's base URL at http://127.0.0.1:<port>/session/<id>.
  GET /session/<id>/log   -> a JSON list of the requests: method, path, headers, body, and "time", the
                             seconds since the session began
  /quit                   stops the server

Scenarios (a streamed answer is text/event-stream, chunked, every write flushed on its own and a
little apart so that the client receives them as separate pieces):
  success        "Hello, world" in two deltas, 25 tokens in and 7 out, stop reason end_turn
  split_escape   "caf\u00e9 ok" with the escape cut in the middle across two writes
  max_tokens, refusal, strange_stop   those stop reasons ("refusal" with an explanation; "strange_stop"
                 sends the stop reason "pause_for_tea")
  error_before   an overloaded_error event before any text
  error_after    text, then an api_error event
  cut            text, then the stream ends without a stop reason
  cut_mid_event  text, then the connection closes in the middle of an event, the body unfinished
  drop           the start of an answer, then the connection closes, the body unfinished, before any text
  bad_utf8       an event whose text holds bytes that are not UTF-8, before any text, then end_turn
  deep           an event nested 1,000,000 arrays deep, before any text, then end_turn
  cr_lf          "one two" with a CR ending one write and its LF starting the next
  slow           a delta "tick " every 100 ms for 60 s, then end_turn
  status:<code>  that status with the API's JSON error body (the error type of the status)
  spend_limit    400 whose error.details.error_code is "enforced_spend_limit_reached"
  retry:<s>      429 with "Retry-After: <s>"
  quote_key      400 whose message quotes the request's x-api-key twice
  say:<text>     <text> (anything after the colon) in two deltas cut in its middle, 25 in and 7 out, end_turn
  held           the start of an answer, then nothing until POST /session/<id>/release came (at most 60 s
                 later), then "Hello, world" as in success: no text can overtake what a test reads first
  big:<n>        n bytes of text ("0123456789" over and over) in deltas of 8 KiB, written without pauses
  long_line      40,000,000 bytes without a line end
  error_flood    an overloaded_error event, then 40,000,000 bytes of comment lines
  The log entry of a streamed answer has "sent": the bytes of body written so far, kept up to date while
  it is written, so that a test sees how much the server could send before the client went away.

The plug-in catalogue, for the plug-in code's tests (the same sessions; scenarios name what
GET /session/<id>/orvane/plugins.json answers):
  GET /key                the Base64 public half of the Ed25519 key, made with `openssl genpkey` when
                          the server starts, that signs every catalogue (the tests' Update/TestKey)
  catalogue      an envelope whose elements are the packages below (each with its declared size and
                 SHA-256, addresses /session/<id>/p/<file>) and some bad elements
  many           2500 good elements
  mib, mib_plus  a good envelope padded with blanks to exactly 1 MiB, and one byte more
  held           the catalogue, answered once POST /session/<id>/release came (at most 60 s later)
  status:<code>  as above
  Element "word-count" is named "Word Count", the others "Plugin <id>".
  GET /session/<id>/p/<file> serves the package texts: good, longer (one byte more than declared),
  changed (one byte changed), version (plugin.json says 1.2.0 for the entry's 1.2), theme (a theme the
  entry does not count), slow (the good text a byte every 100 ms, logged once its first byte is
  sent) and stray (a file "tools/run.exe" beside the good ones, so no plug-in may hold it).

The update information, for the updater's tests (the same sessions and keys):
  GET /session/<id>/orvane/update.json answers by the session's scenario:
  update[:<version>]  a good envelope for that version (9.0.1 when not given) whose setup is /f/good
  format2        the good manifest signed, in an envelope of "format" 2
  changed        the good envelope with one byte of the manifest changed after signing
  otherkey       the good manifest signed with a second key that no test trusts
  product_case   "product" written "orvane"
  beta           the version "1.5-beta"
  noportable     no "portable" member
  big, exact     the good envelope padded with blanks to 262,145 and to 262,144 bytes
  longer, rehash, missing, slow   the good manifest whose setup is /f/<that name>
  slow_info      the good envelope a byte every 100 ms
  status:<code>  as above
  GET /session/<id>/f/<name> serves the stand-in setup (fake_setup.exe beside the port file): good;
  longer (one byte more than the manifest declares), rehash (the same size with one byte changed), slow
  (64 KiB every 100 ms, logged once its first piece is sent); anything else is 404.
"""

import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loopback_server  # noqa: E402

PAUSE = 0.03

sessions = {}
lock = threading.Lock()

ERROR_TYPES = {400: "invalid_request_error", 401: "authentication_error", 402: "billing_error",
               403: "permission_error", 404: "not_found_error", 413: "request_too_large",
               429: "rate_limit_error", 500: "api_error", 529: "overloaded_error"}


def event(data):
    return b"event: " + data["type"].encode() + b"\ndata: " + json.dumps(data).encode() + b"\n\n"


def start_events(tokens_in=25):
    return [event({"type": "message_start", "message": {"id": "msg_1", "usage": {"input_tokens": tokens_in}}}),
            event({"type": "content_block_start", "index": 0, "content_block": {"type": "text", "text": ""}})]


def delta(text):
    return event({"type": "content_block_delta", "index": 0, "delta": {"type": "text_delta", "text": text}})


def stop(reason, tokens_out=7, details=None):
    d = {"stop_reason": reason}
    if details is not None:
        d["stop_details"] = details
    return event({"type": "message_delta", "delta": d, "usage": {"output_tokens": tokens_out}})


def error_event(kind, message):
    return event({"type": "error", "error": {"type": kind, "message": message}})


def error_body(code, message, extra=None):
    err = {"type": ERROR_TYPES.get(code, "api_error"), "message": message}
    if extra:
        err.update(extra)
    return json.dumps({"type": "error", "error": err}).encode()


# ---- The plug-in catalogue ----

signing_dir = None
public_key_b64 = ""


def make_key():
    global signing_dir, public_key_b64
    signing_dir = tempfile.mkdtemp(prefix="orvane-catalogue-")
    for name in ("key.pem", "other.pem"):
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", os.path.join(signing_dir, name)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    der = subprocess.run(["openssl", "pkey", "-in", os.path.join(signing_dir, "key.pem"), "-pubout", "-outform",
                          "DER"], check=True, stdout=subprocess.PIPE).stdout
    public_key_b64 = base64.b64encode(der[-32:]).decode()


def sign(manifest, key="key.pem"):
    with tempfile.NamedTemporaryFile(dir=signing_dir, delete=False) as f:
        f.write(manifest)
    try:
        return subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", os.path.join(signing_dir, key),
                               "-rawin", "-in", f.name], check=True, stdout=subprocess.PIPE).stdout
    finally:
        os.remove(f.name)


def envelope(manifest, form=1, key="key.pem", change=False):
    data = json.dumps(manifest, separators=(",", ":")).encode()
    signature = base64.b64encode(sign(data, key)).decode()
    if change:
        data = data.replace(b"Orvane", b"Orvanf", 1)
    return json.dumps({"format": form, "manifest": data.decode(), "signature": signature}).encode()


# ---- The update information ----

port_file = None


def setup_bytes():
    with open(os.path.join(os.path.dirname(os.path.abspath(port_file)), "fake_setup.exe"), "rb") as f:
        return f.read()


def update_info(base, scenario):
    name, _, arg = scenario.partition(":")
    setup = setup_bytes()
    record = {"size": len(setup), "sha256": hashlib.sha256(setup).hexdigest()}
    file = name if name in ("longer", "rehash", "missing", "slow") else "good"
    manifest = {"product": "orvane" if name == "product_case" else "Orvane",
                "version": "1.5-beta" if name == "beta" else (arg or "9.0.1"), "date": "2026-12-01",
                "notes": "Faster start.\nFewer crashes.", "page": base + "/page",
                "setup": dict(record, url=base + "/f/" + file),
                "portable": dict(record, url=base + "/f/portable")}
    if name == "noportable":
        del manifest["portable"]
    text = envelope(manifest, form=2 if name == "format2" else 1, key="other.pem" if name == "otherkey" else "key.pem",
                    change=name == "changed")
    if name in ("big", "exact"):
        text += b" " * (262144 - len(text) + (1 if name == "big" else 0))
    return text


def package_text(version="1.2", extra_theme=False, stray_file=False):
    description = json.dumps({"id": "word-count", "name": "Word Count", "version": version, "orvane": "1.0"})
    files = {"plugin.json": description, "main.lua": "orvane.register('Count', function() end)\n",
             "themes/paper.ini": "[Theme]\nName=Paper\n"}
    if extra_theme:
        files["themes/ink.ini"] = "[Theme]\nName=Ink\n"
    if stray_file:
        files["tools/run.exe"] = "MZ"
    return json.dumps({"format": 1, "files": files}).encode()


GOOD = package_text()
PACKAGES = {
    "good": (GOOD, GOOD),
    "longer": (GOOD, GOOD + b" "),
    "changed": (GOOD, GOOD[:-2] + b" }"),
    "version": (package_text("1.2.0"), package_text("1.2.0")),
    "theme": (package_text(extra_theme=True), package_text(extra_theme=True)),
    "slow": (GOOD, GOOD),
    "stray": (package_text(stray_file=True), package_text(stray_file=True)),
}


def element(plugin_id, base, file, declared, **extra):
    item = {"id": plugin_id, "name": "Word Count" if plugin_id == "word-count" else "Plugin " + plugin_id,
            "version": "1.2", "orvane": "1.0", "code": True,
            "themes": 1, "clips": 0, "templates": 0,
            "package": {"url": base + "/p/" + file, "size": len(declared),
                        "sha256": hashlib.sha256(declared).hexdigest()}}
    item.update(extra)
    return item


def catalogue(base, scenario):
    if scenario == "many":
        items = [element("p%d" % i, base, "good", GOOD) for i in range(2500)]
    else:
        items = [element("word-count" if name == "good" else name, base, name, declared)
                 for name, (declared, _) in PACKAGES.items()]
        items += [element("bad-themes", base, "good", GOOD, themes=201),
                  element("bad-code", base, "good", GOOD, code=1), "not an object"]
    text = envelope({"product": "Orvane plugins", "plugins": items})
    if scenario in ("mib", "mib_plus"):
        text += b" " * (1048576 - len(text) + (1 if scenario == "mib_plus" else 0))
    return text


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/json", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def stream(self, writes, pause=PAUSE, finish=True, entry=None, before=None):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        self.wfile.flush()
        for i, data in enumerate(writes):
            if before:
                before(i)
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
            self.wfile.flush()
            if entry is not None:
                with lock:
                    entry["sent"] += len(data)
            if pause:
                time.sleep(pause)
        if finish:
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()

    def do_GET(self):
        self.handle_any(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.handle_any(self.rfile.read(length) if length else b"")

    def handle_any(self, body):
        loopback_server.touch()
        try:
            self.route(body)
        except (BrokenPipeError, ConnectionResetError, ConnectionAbortedError):
            self.close_connection = True

    def route(self, body):
        parts = self.path.split("/")
        if self.path == "/control" and self.command == "POST":
            scenarios = json.loads(body or b"{}").get("scenarios") or ["success"]
            sid = uuid.uuid4().hex[:12]
            with lock:
                sessions[sid] = {"scenarios": scenarios, "next": 0, "log": [], "began": time.monotonic(),
                                 "released": threading.Event()}
            return self.send_body(200, json.dumps({"session": sid}).encode())
        if self.path == "/quit":
            self.send_body(200, b"bye", "text/plain")
            threading.Thread(target=self.server.shutdown, daemon=True).start()
            return
        if self.path == "/key" and self.command == "GET":
            return self.send_body(200, public_key_b64.encode(), "text/plain")
        if len(parts) >= 4 and parts[1] == "session" and parts[2] in sessions:
            session = sessions[parts[2]]
            rest = "/" + "/".join(parts[3:])
            if rest == "/log" and self.command == "GET":
                with lock:
                    data = json.dumps(session["log"]).encode()
                return self.send_body(200, data)
            if rest == "/release" and self.command == "POST":
                session["released"].set()
                return self.send_body(200, b"{}")
            if rest == "/orvane/plugins.json" and self.command == "GET":
                with lock:
                    session["log"].append({"method": self.command, "path": self.path,
                                           "headers": [[k, v] for k, v in self.headers.items()],
                                           "body": "", "time": time.monotonic() - session["began"]})
                    scenario = session["scenarios"][min(session["next"], len(session["scenarios"]) - 1)]
                    session["next"] += 1
                if scenario == "held":
                    session["released"].wait(60)
                    scenario = "catalogue"
                if scenario.startswith("status:"):  # 204 and 304 carry no body
                    self.send_response(int(scenario[7:]))
                    self.send_header("Content-Length", "0")
                    return self.end_headers()
                return self.send_body(200, catalogue("http://127.0.0.1:%d/session/%s" % (
                    self.server.server_address[1], parts[2]), scenario))
            if rest == "/orvane/update.json" and self.command == "GET":
                with lock:
                    session["log"].append({"method": self.command, "path": self.path,
                                           "headers": [[k, v] for k, v in self.headers.items()],
                                           "body": "", "time": time.monotonic() - session["began"]})
                    scenario = session["scenarios"][min(session["next"], len(session["scenarios"]) - 1)]
                    session["next"] += 1
                if scenario.startswith("status:"):
                    self.send_response(int(scenario[7:]))
                    self.send_header("Content-Length", "0")
                    return self.end_headers()
                text = update_info("http://127.0.0.1:%d/session/%s" % (self.server.server_address[1], parts[2]),
                                   scenario)
                if scenario != "slow_info":
                    return self.send_body(200, text)
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(text)))
                self.end_headers()
                for i in range(len(text)):
                    self.wfile.write(text[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.1)
                return
            if rest.startswith("/f/") and self.command == "GET":
                return self.serve_setup(session, rest[3:])
            if rest.startswith("/p/") and self.command == "GET" and rest[3:] in PACKAGES:
                served = PACKAGES[rest[3:]][1]
                if rest[3:] != "slow":
                    return self.send_body(200, served, "application/octet-stream")
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(served)))
                self.end_headers()
                for i in range(len(served)):
                    self.wfile.write(served[i:i + 1])
                    self.wfile.flush()
                    if i == 0:  # the test cancels once the body has begun
                        with lock:
                            session["log"].append({"method": "GET", "path": self.path, "headers": [], "body": "",
                                                   "time": time.monotonic() - session["began"]})
                    time.sleep(0.1)
                return
            if rest == "/v1/messages" and self.command == "POST":
                entry = {"method": self.command, "path": self.path,
                         "headers": [[k, v] for k, v in self.headers.items()],
                         "body": body.decode("utf-8", "replace"),
                         "time": time.monotonic() - session["began"], "sent": 0}
                with lock:
                    session["log"].append(entry)
                    i = min(session["next"], len(session["scenarios"]) - 1)
                    session["next"] += 1
                    scenario = session["scenarios"][i]
                return self.answer(scenario, session, entry)
        self.send_body(404, error_body(404, "no such address"))

    def serve_setup(self, session, name):
        if name not in ("good", "longer", "rehash", "slow", "portable"):
            return self.send_body(404, b"no such file", "text/plain")
        data = setup_bytes()
        if name == "longer":
            data += b"\0"
        elif name == "rehash":
            data = data[:-1] + bytes([data[-1] ^ 1])
        if name != "slow":
            return self.send_body(200, data, "application/octet-stream")
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        for i in range(0, len(data), 65536):
            self.wfile.write(data[i:i + 65536])
            self.wfile.flush()
            if i == 0:  # the test cancels once the body has begun
                with lock:
                    session["log"].append({"method": "GET", "path": self.path, "headers": [], "body": "",
                                           "time": time.monotonic() - session["began"]})
            time.sleep(0.1)

    def answer(self, scenario, session, entry):
        name, _, arg = scenario.partition(":")
        if name == "held":
            self.stream(start_events() + [delta("Hello"), delta(", world"), stop("end_turn")], entry=entry,
                        before=lambda i: session["released"].wait(60) if i == 2 else None)
        elif name == "big":
            size, piece = int(arg), 8192
            text = (b"0123456789" * (piece // 10 + 1))[:piece].decode()
            deltas = [delta(text[:min(piece, size - at)]) for at in range(0, size, piece)]
            writes = [b"".join(deltas[i:i + 8]) for i in range(0, len(deltas), 8)]
            self.stream(start_events() + writes + [stop("end_turn")], pause=0, entry=entry)
        elif name in ("long_line", "error_flood"):
            first = [error_event("overloaded_error", "Overloaded")] if name == "error_flood" else []
            block = (b": " + b"x" * 65533 + b"\n") if name == "error_flood" else b"x" * 65536
            total, writes = 40000000, []
            while total > 0:
                writes.append(block[:total])
                total -= len(writes[-1])
            self.stream(start_events() + first + writes, pause=0, entry=entry)
        elif name == "success":
            self.stream(start_events() + [delta("Hello"), delta(", world"), stop("end_turn"),
                                          event({"type": "message_stop"})])
        elif name == "say":
            half = len(arg) // 2
            self.stream(start_events() + [delta(arg[:half]), delta(arg[half:]), stop("end_turn"),
                                          event({"type": "message_stop"})])
        elif name == "split_escape":
            whole = delta("caf\u00e9 ok")
            cut = whole.index(b"\\u00e9") + 3
            self.stream(start_events() + [whole[:cut], whole[cut:], stop("end_turn")])
        elif name == "max_tokens":
            self.stream(start_events() + [delta("Too long"), stop("max_tokens")])
        elif name == "refusal":
            self.stream(start_events() + [stop("refusal", 0, {"category": "cyber",
                                                              "explanation": "This cannot be answered."})])
        elif name == "strange_stop":
            self.stream(start_events() + [delta("Hm"), stop("pause_for_tea")])
        elif name == "error_before":
            self.stream(start_events() + [error_event("overloaded_error", "Overloaded")])
        elif name == "error_after":
            self.stream(start_events() + [delta("Part"), error_event("api_error", "Internal server error")])
        elif name == "cut":
            self.stream(start_events() + [delta("Half an ans")])
        elif name in ("cut_mid_event", "drop"):
            writes = [delta("Half"), b'data: {"type":"content_block_del'] if name == "cut_mid_event" else []
            self.stream(start_events() + writes, finish=False)
            self.close_connection = True
        elif name == "bad_utf8":
            bad = b'data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"a\xff\xfeb"}}\n\n'
            self.stream(start_events() + [bad, delta("late"), stop("end_turn")])
        elif name == "deep":
            self.stream(start_events() + [b"data: " + b"[" * 1000000 + b"]" * 1000000 + b"\n\n", delta("late"),
                                          stop("end_turn")], pause=0)
        elif name == "cr_lf":
            data = delta("one two").replace(b"\n", b"\r\n")
            cut = data.index(b"\r\n") + 1
            self.stream(start_events() + [data[:cut], data[cut:], stop("end_turn")])
        elif name == "slow":
            self.stream(start_events() + [delta("tick ")] * 600 + [stop("end_turn")], pause=0.1)
        elif name == "status":
            code = int(arg)
            self.send_body(code, error_body(code, "Status %d from the stand-in" % code))
        elif name == "spend_limit":
            self.send_body(400, error_body(400, "You have reached your spend limit.",
                                           {"details": {"error_code": "enforced_spend_limit_reached"}}))
        elif name == "retry":
            self.send_body(429, error_body(429, "Slow down"), extra=[("Retry-After", arg)])
        elif name == "quote_key":
            key = self.headers.get("x-api-key", "")
            self.send_body(400, error_body(400, "invalid x-api-key %s (was %s)" % (key, key)))
        else:
            self.send_body(500, error_body(500, "unknown scenario " + scenario))


if __name__ == "__main__":
    port_file = sys.argv[2] if len(sys.argv) > 2 else None
    loopback_server.main(__file__, Handler, "Claude stand-in", before_serving=make_key)
