#!/usr/bin/env python3
"""Real SSH agents (openssh-client's ssh-agent) for the Windows test programs, on 127.0.0.1.

Wine has no agent of its own: tests/helpers/agent_pipe.exe serves the named pipe a Windows program
looks for and carries each client's requests over loopback TCP to one of the ports here, which pass
the bytes untouched to an ssh-agent and back.

  agent_relay.py start PORT_FILE KEY_FOLDER NAME=[KEY,KEY...] ...
        starts, for each NAME, an ssh-agent holding the private keys named (files in KEY_FOLDER,
        added in the order given, so that the agent lists them in that order; none: an agent without
        identities) and a listener on 127.0.0.1 for it; once all listen, writes PORT_FILE with a line
        "NAME PORT" for each.
  agent_relay.py stop PORT_FILE
        stops the listeners and the agents.

It stops by itself, agents included, after the lifetime of tests/support/loopback_server.py's servers
(100 minutes, as the SSH servers of the fixture it belongs to).
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loopback_server  # noqa: E402

agents = []
sockets = None  # the folder of the agents' sockets


def end(*_):
    for agent in agents:
        try:
            agent.terminate()
            agent.wait(5)
        except Exception:
            pass
    if sockets:
        shutil.rmtree(sockets, ignore_errors=True)
    os._exit(0)


def start_agent(folder, name, keys):
    sock = os.path.join(folder, name + ".sock")
    # "timeout" ends the agent even when this process is killed outright.
    agent = subprocess.Popen(["timeout", str(loopback_server.LIFETIME_LIMIT), "ssh-agent", "-D", "-a", sock],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    agents.append(agent)
    deadline = time.monotonic() + 20
    while not os.path.exists(sock):
        if agent.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("ssh-agent for %s did not start" % name)
        time.sleep(0.05)
    if keys:  # ssh-add without files would add the user's own keys
        env = dict(os.environ, SSH_AUTH_SOCK=sock)
        subprocess.run(["ssh-add", "-q"] + keys, env=env, check=True, stdin=subprocess.DEVNULL)
    return sock


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(client, sock):
    try:
        agent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        agent.connect(sock)
    except OSError:
        client.close()
        return
    threading.Thread(target=pump, args=(client, agent), daemon=True).start()
    threading.Thread(target=pump, args=(agent, client), daemon=True).start()


def accept_forever(listener, sock):
    while True:
        try:
            client, _ = listener.accept()
        except OSError:
            return
        relay(client, sock)


def serve(port_file, key_folder, profiles):
    global sockets
    signal.signal(signal.SIGTERM, end)
    sockets = tempfile.mkdtemp(prefix="orvane-agents-")  # short: a socket's path has at most 107 bytes
    with open(port_file + ".pid", "w") as f:
        f.write(str(os.getpid()))
    try:
        lines = []
        for profile in profiles:
            name, _, names = profile.partition("=")
            keys = [os.path.join(key_folder, key) for key in names.split(",") if key]
            sock = start_agent(sockets, name, keys)
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(16)
            threading.Thread(target=accept_forever, args=(listener, sock), daemon=True).start()
            lines.append("%s %d" % (name, listener.getsockname()[1]))
        with open(port_file + ".new", "w") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(port_file + ".new", port_file)
        time.sleep(loopback_server.LIFETIME_LIMIT)
    finally:
        end()


def stop(port_file):
    try:
        loopback_server.end_server(open(port_file + ".pid").read(), __file__)
    except OSError:
        pass  # never started
    return 0


if __name__ == "__main__":
    mode, port_file = sys.argv[1], sys.argv[2]
    if mode == "serve":
        serve(port_file, sys.argv[3], sys.argv[4:])
    elif mode == "start":
        sys.exit(loopback_server.start(__file__, port_file, "SSH agents", sys.argv[3:]))
    elif mode == "stop":
        sys.exit(stop(port_file))
    else:
        sys.exit("unknown mode " + mode)
