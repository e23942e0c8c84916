#!/usr/bin/env python3
"""The Linux side of the test relay: Windows test programs reach Linux programs through it.

Under Wine a Linux program started by a Windows program gets no pipes, no process handle and no
exit code, so a test starts tests/helpers/relay.exe instead. relay.exe connects here over loopback
TCP, hands over its command line, working folder and the token of the port file, and then carries
its three standard streams; this side runs the named program (only those allowed when the relay was
started), streams its output back and returns its exit code.

  relay.py start PORTFILE --allow NAME[=PROGRAM][:MODE] ...
        starts the relay in the background on 127.0.0.1, writes "PORT TOKEN PID" to PORTFILE and
        returns once it listens. NAME is what relay.exe asks for, PROGRAM the Linux program it runs
        (NAME when not given), MODE "lsp" (the default) or "raw".
  relay.py stop PORTFILE
        stops the relay named in PORTFILE and every program it still runs.

The relay stops by itself after an hour without a connection and after 100 minutes in any case.

Paths: "Z:\\..." (Wine's drive of the Linux root) becomes "/..." in the arguments and the working
folder. In mode "lsp" both streams are JSON-RPC framed with Content-Length: every body is read,
"file:///Z:/..." URIs (strings and object keys) become "file:///..." on the way in and Linux file
URIs become "file:///Z:/..." on the way out, and the message is framed again with its new length.
A stream that stops being well framed is passed on untouched from there on. Mode "raw" passes the
bytes as they are.

Environment: the program gets the relay's own environment less every GIT_* variable, plus the GIT_*
variables relay.exe had (in "env" of the hello, paths on Z: turned as in the arguments), so that git
sees exactly what the Windows program gave it. A program of mode "lsp" also gets keep_priority.c
(built beside PORTFILE when the relay starts, where a C compiler is found) preloaded, so that its
threads never drop into the idle scheduling class, which a busy machine starves. When the hello names a "record" file, one JSON line
with the program, its arguments, folder and GIT_* variables is appended to it before the start.

Wire format after the hello line (one JSON object and "\\n"): frames of one type byte, a 32-bit
big-endian length and the payload. relay.exe sends "I" (standard-input bytes) and "C" (end of
input); the relay sends "O" (output), "E" (errors), "F" (why the program could not start) and last
"X" with the exit code as a 32-bit big-endian signed number.
"""

import hmac
import json
import os
import re
import secrets
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loopback_server  # noqa: E402

IDLE_LIMIT = 3600
LIFETIME_LIMIT = 6000
HELLO_LIMIT = 1 << 20
HEADER_LIMIT = 4096

DRIVE_PATH = re.compile(r"(?<![A-Za-z])[Zz]:[\\/]")
WIN_URI = re.compile(r"^file:///[Zz]:/")
DRIVE_URI = re.compile(r"^file:///[A-Za-z](:|%3[Aa])")


def to_linux_arg(text):
    """Z:\\a\\b anywhere in an argument (as in --dir=Z:\\x) becomes /a/b up to the argument's end."""
    match = DRIVE_PATH.search(text)
    if not match:
        return text
    return text[:match.start()] + "/" + text[match.end():].replace("\\", "/")


def uri_in(text):
    return "file:///" + text[len("file:///Z:/"):] if WIN_URI.match(text) else text


def uri_out(text):
    if text.startswith("file:///") and not DRIVE_URI.match(text):
        return "file:///Z:/" + text[len("file:///"):]
    return text


def translate(value, change):
    if isinstance(value, str):
        return change(value)
    if isinstance(value, list):
        return [translate(v, change) for v in value]
    if isinstance(value, dict):
        return {change(k): translate(v, change) for k, v in value.items()}
    return value


class Reframer:
    """Cuts a Content-Length framed stream into bodies, rewrites their URIs and frames them again."""

    def __init__(self, change):
        self.change = change
        self.buffer = b""
        self.passthrough = False

    def feed(self, data):
        if self.passthrough:
            return data
        self.buffer += data
        out = []
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end < 0:
                if len(self.buffer) > HEADER_LIMIT:
                    return self.give_up(out)
                break
            length = None
            for line in self.buffer[:end].split(b"\r\n"):
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length" and value.strip().isdigit():
                    length = int(value.strip())
            if length is None:
                return self.give_up(out)
            if len(self.buffer) < end + 4 + length:
                break
            body = self.buffer[end + 4:end + 4 + length]
            self.buffer = self.buffer[end + 4 + length:]
            out.append(self.rewrite(body))
        return b"".join(out)

    def give_up(self, out):
        self.passthrough = True
        out.append(self.buffer)
        self.buffer = b""
        return b"".join(out)

    def rewrite(self, body):
        try:
            value = json.loads(body)
        except ValueError:
            return b"Content-Length: %d\r\n\r\n" % len(body) + body
        changed = translate(value, self.change)
        if changed != value:
            body = json.dumps(changed, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        return b"Content-Length: %d\r\n\r\n" % len(body) + body


def child_environment(given):
    env = {k: v for k, v in os.environ.items() if not k.startswith("GIT_")}
    if isinstance(given, dict):
        for k, v in given.items():
            if str(k).startswith("GIT_"):
                env[str(k)] = to_linux_arg(str(v))
    return env


class Session:
    def __init__(self, conn, relay):
        self.conn = conn
        self.relay = relay
        self.send_lock = threading.Lock()
        self.process = None

    def send(self, kind, payload=b""):
        with self.send_lock:
            try:
                self.conn.sendall(kind + struct.pack(">I", len(payload)) + payload)
            except OSError:
                pass

    def read_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.conn.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def read_hello(self):
        data = b""
        while not data.endswith(b"\n"):
            chunk = self.conn.recv(1)
            if not chunk or len(data) > HELLO_LIMIT:
                return None
            data += chunk
        return json.loads(data)

    def run(self):
        try:
            self.conn.settimeout(30)
            hello = self.read_hello()
            self.conn.settimeout(None)
            if not hello or not hmac.compare_digest(str(hello.get("token", "")), self.relay.token):
                return
            name = str(hello.get("program", ""))
            entry = self.relay.allowed.get(name)
            if not entry:
                self.fail("%s is not a program this relay runs" % name)
                return
            program, mode = entry
            args = [to_linux_arg(str(a)) for a in hello.get("args", [])]
            folder = hello.get("cwd") or ""
            folder = to_linux_arg(folder) if folder else None
            env = child_environment(hello.get("env"))
            if mode == "lsp" and self.relay.preload:
                env["LD_PRELOAD"] = " ".join(filter(None, [env.get("LD_PRELOAD"), self.relay.preload]))
            record = hello.get("record")
            if record:
                self.relay.record(to_linux_arg(str(record)), {
                    "program": name, "args": args, "cwd": folder,
                    "env": {k: v for k, v in env.items() if k.startswith("GIT_")}})
            try:
                self.process = subprocess.Popen([program] + args, cwd=folder, stdin=subprocess.PIPE,
                                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                                start_new_session=True, env=env)
            except OSError as e:
                self.fail("could not start %s: %s" % (program, e))
                return
            self.relay.started(self.process)
            lsp = mode == "lsp"
            outputs = [threading.Thread(target=self.pump, args=(self.process.stdout, b"O", lsp), daemon=True),
                       threading.Thread(target=self.pump, args=(self.process.stderr, b"E", False), daemon=True)]
            for t in outputs:
                t.start()
            threading.Thread(target=self.finish, args=(outputs,), daemon=True).start()
            self.take_input(lsp)
        except (OSError, ValueError):
            pass
        finally:
            # relay.exe went away (ended or killed): so does its program.
            self.kill()

    def fail(self, text):
        self.send(b"F", text.encode("utf-8", "replace"))
        self.send(b"X", struct.pack(">i", 127))

    def pump(self, stream, kind, lsp):
        framer = Reframer(uri_out) if lsp else None
        while True:
            data = os.read(stream.fileno(), 65536)
            if not data:
                return
            if framer:
                data = framer.feed(data)
            if data:
                self.send(kind, data)

    def take_input(self, lsp):
        framer = Reframer(uri_in) if lsp else None
        stdin = self.process.stdin
        while True:
            head = self.read_exact(5)
            if head is None:
                return
            kind, length = head[:1], struct.unpack(">I", head[1:])[0]
            payload = self.read_exact(length) if length else b""
            if payload is None:
                return
            try:
                if kind == b"I" and stdin:
                    stdin.write(framer.feed(payload) if framer else payload)
                    stdin.flush()
                elif kind == b"C" and stdin:
                    stdin.close()
                    stdin = None
            except (OSError, ValueError):
                stdin = None

    def finish(self, outputs):
        for t in outputs:
            t.join()
        code = self.process.wait()
        self.send(b"X", struct.pack(">i", code if code >= 0 else 128 - code))
        self.relay.ended(self.process)

    def kill(self):
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except OSError:
                pass
        try:
            self.conn.close()
        except OSError:
            pass


def build_preload(port_file):
    """keep_priority.c built as a shared object beside the port file; None where it cannot be."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "keep_priority.c")
    target = os.path.join(os.path.dirname(os.path.abspath(port_file)), "keep_priority.so")
    tmp = "%s.%d.tmp" % (target, os.getpid())
    try:
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", tmp, source, "-ldl"], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        os.replace(tmp, target)  # a relay still running keeps the copy it loaded
        return target
    except (OSError, subprocess.SubprocessError):
        try:
            os.remove(tmp)
        except OSError:
            pass
        return None


class Relay:
    def __init__(self, allowed, preload=None):
        self.allowed = allowed
        self.preload = preload
        self.token = secrets.token_hex(16)
        self.lock = threading.Lock()
        self.children = set()
        self.last_connection = time.monotonic()

    def record(self, path, entry):
        with self.lock:
            try:
                with open(path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")
            except OSError:
                pass

    def started(self, process):
        with self.lock:
            self.children.add(process)

    def ended(self, process):
        with self.lock:
            self.children.discard(process)

    def kill_all(self):
        with self.lock:
            children = list(self.children)
        for p in children:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except OSError:
                pass

    def serve(self, port_file):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(64)
        listener.settimeout(1)
        tmp = port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d %s %d\n" % (listener.getsockname()[1], self.token, os.getpid()))
        os.replace(tmp, port_file)
        started = time.monotonic()
        stop = threading.Event()
        signal.signal(signal.SIGTERM, lambda *_: stop.set())
        while not stop.is_set():
            now = time.monotonic()
            if now - started > LIFETIME_LIMIT or now - self.last_connection > IDLE_LIMIT:
                break
            try:
                conn, _ = listener.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            self.last_connection = time.monotonic()
            threading.Thread(target=Session(conn, self).run, daemon=True).start()
        listener.close()
        self.kill_all()
        try:
            if open(port_file).read().split()[2] == str(os.getpid()):
                os.remove(port_file)
        except (OSError, IndexError):
            pass


def parse_allowed(values):
    allowed = {}
    for value in values:
        spec, _, mode = value.partition(":")
        name, _, program = spec.partition("=")
        allowed[name] = (program or name, mode or "lsp")
    return allowed


def start(port_file, args):
    try:
        os.remove(port_file)
    except FileNotFoundError:
        pass
    subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", port_file] + args,
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     start_new_session=True, close_fds=True)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if os.path.exists(port_file):
            print("relay on port", open(port_file).read().split()[0])
            return 0
        time.sleep(0.05)
    print("the relay did not start", file=sys.stderr)
    return 1


def stop(port_file):
    try:
        loopback_server.end_server(open(port_file).read().split()[2], __file__)
    except (OSError, IndexError):
        pass  # never started
    return 0


def main(argv):
    mode, port_file, rest = argv[1], argv[2], argv[3:]
    allowed = [rest[i + 1] for i in range(len(rest) - 1) if rest[i] == "--allow"]
    if mode == "serve":
        Relay(parse_allowed(allowed), build_preload(port_file)).serve(port_file)
        return 0
    if mode == "start":
        return start(port_file, rest)
    if mode == "stop":
        return stop(port_file)
    sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
