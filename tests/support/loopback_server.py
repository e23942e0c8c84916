"""The life of a test server on 127.0.0.1 that ctest starts as a fixture and stops after the run:
   SCRIPT start PORT_FILE   starts "SCRIPT serve PORT_FILE" in the background and waits for its port
   SCRIPT serve PORT_FILE   serves until /quit, an idle hour or 100 minutes in all
   SCRIPT stop PORT_FILE    asks the server to quit (it stops by itself anyway)
The server writes its port to PORT_FILE once it listens; its handler calls touch() on every request."""

import os
import signal
import subprocess
import sys
import threading
import time
import urllib.request
from http.server import ThreadingHTTPServer

# Longer than a whole run on a busy machine may take (its tests may come late and far apart).
IDLE_LIMIT = 3600
LIFETIME_LIMIT = 6000

_last_request = time.monotonic()


def touch():
    """Notes a request: the idle limit counts from the last one."""
    global _last_request
    _last_request = time.monotonic()


class _Server(ThreadingHTTPServer):
    # Test programs run side by side and each case connects afresh: a backlog of socketserver's five
    # turns connections away on a loaded machine.
    request_queue_size = 128


def serve(port_file, handler):
    server = _Server(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, port_file)
    started = time.monotonic()

    def watchdog():
        while True:
            time.sleep(1)
            now = time.monotonic()
            if now - _last_request > IDLE_LIMIT or now - started > LIFETIME_LIMIT:
                server.shutdown()
                return

    threading.Thread(target=watchdog, daemon=True).start()
    server.serve_forever(poll_interval=0.2)
    server.server_close()


def start(script, port_file, name, args=()):
    """Starts "SCRIPT serve PORT_FILE ARGS..." in the background; 0 once PORT_FILE exists."""
    try:
        os.remove(port_file)
    except FileNotFoundError:
        pass
    subprocess.Popen([sys.executable, os.path.abspath(script), "serve", port_file, *args], stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True, close_fds=True)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if os.path.exists(port_file):
            print(name, "on port", open(port_file).read())
            return 0
        time.sleep(0.05)
    print("the", name, "did not start", file=sys.stderr)
    return 1


def stop(port_file):
    try:
        port = open(port_file).read().strip()
        urllib.request.urlopen("http://127.0.0.1:%s/quit" % port, timeout=5).read()
    except Exception:
        pass  # already gone: it stops by itself anyway
    return 0


def end_server(pid, script):
    """Sends SIGTERM to the process PID only while it is SCRIPT's server ("SCRIPT serve ..."): a number
    that a server which ended long ago left in its file may be another process's by now."""
    try:
        with open("/proc/%d/cmdline" % int(pid), "rb") as f:
            args = f.read().split(b"\0")
        if os.fsencode(os.path.abspath(script)) in args and b"serve" in args:
            os.kill(int(pid), signal.SIGTERM)
    except (OSError, ValueError):
        pass  # already gone: it stops by itself anyway


def main(script, handler, name, before_serving=None):
    """Runs the mode of the command line for the server of SCRIPT, named NAME in what start prints."""
    mode, port_file = sys.argv[1], sys.argv[2]
    if mode == "serve":
        if before_serving:
            before_serving()
        serve(port_file, handler)
    elif mode == "start":
        sys.exit(start(script, port_file, name))
    elif mode == "stop":
        sys.exit(stop(port_file))
    else:
        sys.exit("unknown mode " + mode)
