#!/usr/bin/env python3
"""Scripted servers on 127.0.0.1 for the paths of the SSH session that OpenSSH never takes.

  scripted_ssh_server.py start DIR sshd=PORT [NAME=PORT...]
                                               starts them in the background; once they listen, writes
                                               DIR/ports with a line "NAME PORT" for each, and for the
                                               OpenSSH ports named
  scripted_ssh_server.py stop DIR              stops them

Servers (by name in DIR/ports):
  garbage    answers a connection with bytes that are no SSH at all, then closes it
  stall      takes a connection and never says anything (the key exchange stalls)
  nomethod   an SSH server (paramiko) that lets any user in without a method and starts SFTP
  files      the same with an SFTP server over DIR/files: it has none of OpenSSH's extensions (fsync,
             posix-rename), its plain rename refuses an existing target, reading or writing a file
             whose name starts with "stall" never answers (a write first leaves the file NAME.writing
             beside it; "stall-link" is a link to "stall"), and a file whose name starts with "noperm"
             is reported without permissions;
             two folders exist only in its listings: "/huge" holds a million files, made as they
             are asked for (how many went out so far is in DIR/huge.served), and "/slow" 200 files,
             each reply of 16 names a quarter of a second late
  relay      passes connections through to the OpenSSH fixture server's port "sshd"
  control    a line "freeze" makes every relay connection open at that moment fall silent: no byte
             goes through in either direction, the sockets stay open

Everything stops by itself after 100 minutes.
"""

import os
import shutil
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loopback_server  # noqa: E402

LIFETIME_LIMIT = 6000


def listener():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    return s


def accept_forever(server, handle):
    def loop():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=handle, args=(conn,), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()


def garbage(conn):
    try:
        conn.sendall(b"\x00\xff" * 64 + b"not an ssh server\r\n" + bytes(range(256)) * 8)
        time.sleep(0.5)
    finally:
        conn.close()


held = []


def stall(conn):
    held.append(conn)  # kept open, never written to, closed when the process ends


def file_server_interface(root):
    import paramiko

    def real(path):
        path = os.path.normpath("/" + path).lstrip("/")
        return os.path.join(root, path)

    def failure(e):
        return paramiko.SFTPServer.convert_errno(e.errno)

    def reported(attr, path):
        # Some servers send no permissions at all.
        if os.path.basename(path).startswith("noperm"):
            attr.st_mode = None
            attr._flags &= ~attr.FLAG_PERMISSIONS
        return attr

    class Handle(paramiko.SFTPHandle):
        def stat(self):
            try:
                return reported(paramiko.SFTPAttributes.from_stat(os.fstat(self.readfile.fileno())), self.filename)
            except OSError as e:
                return failure(e)

        def chattr(self, attr):
            try:
                # paramiko's own helper would reopen the file with "w+", emptying it first
                if attr._flags & attr.FLAG_SIZE:
                    self.writefile.flush()
                    os.ftruncate(self.writefile.fileno(), attr.st_size)
                    attr._flags &= ~attr.FLAG_SIZE
                paramiko.SFTPServer.set_file_attr(self.filename, attr)
                return paramiko.SFTP_OK
            except OSError as e:
                return failure(e)

        def read(self, offset, length):
            if os.path.basename(self.filename).startswith("stall"):
                time.sleep(120)
            return super().read(offset, length)

        def write(self, offset, data):
            if os.path.basename(self.filename).startswith("stall"):
                open(self.filename + ".writing", "wb").close()  # a sign for the test that the write began
                time.sleep(120)
            return super().write(offset, data)

    class MadeUpFolder(list):
        """A folder's entries made as the server sends them: `count` names from `start`, each reply
        `delay` seconds late, the number sent so far written to `record`. The server takes 16 at a time
        and keeps the rest, so only slices are asked for."""

        def __init__(self, count, start=0, delay=0.0, record=None):
            super().__init__()
            self.count, self.start, self.delay, self.record = count, start, delay, record

        def __len__(self):
            return max(self.count - self.start, 0)

        def __getitem__(self, key):
            begin = self.start + (key.start or 0)
            if key.stop is None:
                return MadeUpFolder(self.count, begin, self.delay, self.record)
            end = min(self.start + key.stop, self.count)
            if self.delay:
                time.sleep(self.delay)
            names = []
            for i in range(begin, end):
                attr = paramiko.SFTPAttributes()
                attr.filename = "e%07d" % i
                attr.st_mode = 0o100644
                attr.st_size = 0
                names.append(attr)
            if self.record:
                with open(self.record + ".new", "w") as f:
                    f.write(str(end))
                os.replace(self.record + ".new", self.record)
            return names

    class Files(paramiko.SFTPServerInterface):
        def canonicalize(self, path):
            return os.path.normpath("/" + path.lstrip("/"))

        def list_folder(self, path):
            if self.canonicalize(path) == "/huge":
                return MadeUpFolder(1000000, record=os.path.join(os.path.dirname(root), "huge.served"))
            if self.canonicalize(path) == "/slow":
                return MadeUpFolder(200, delay=0.25)
            try:
                out = []
                for name in os.listdir(real(path)):
                    attr = reported(paramiko.SFTPAttributes.from_stat(os.lstat(os.path.join(real(path), name))), name)
                    attr.filename = name
                    out.append(attr)
                return out
            except OSError as e:
                return failure(e)

        def stat(self, path):
            try:
                return reported(paramiko.SFTPAttributes.from_stat(os.stat(real(path))), path)
            except OSError as e:
                return failure(e)

        def lstat(self, path):
            try:
                return reported(paramiko.SFTPAttributes.from_stat(os.lstat(real(path))), path)
            except OSError as e:
                return failure(e)

        def open(self, path, flags, attr):
            try:
                mode = getattr(attr, "st_mode", None) or 0o644
                fd = os.open(real(path), flags, mode & 0o7777)
                if flags & os.O_WRONLY:
                    mode_text = "ab" if flags & os.O_APPEND else "wb"
                elif flags & os.O_RDWR:
                    mode_text = "r+b"
                else:
                    mode_text = "rb"
                f = os.fdopen(fd, mode_text)
            except OSError as e:
                return failure(e)
            handle = Handle(flags)
            handle.filename = real(path)
            handle.readfile = f
            handle.writefile = f
            return handle

        def rename(self, oldpath, newpath):
            # SFTP's own rename never replaces a file that exists.
            try:
                if os.path.lexists(real(newpath)):
                    return paramiko.SFTP_FAILURE
                os.rename(real(oldpath), real(newpath))
                return paramiko.SFTP_OK
            except OSError as e:
                return failure(e)

        def remove(self, path):
            try:
                os.remove(real(path))
                return paramiko.SFTP_OK
            except OSError as e:
                return failure(e)

        def chattr(self, path, attr):
            try:
                paramiko.SFTPServer.set_file_attr(real(path), attr)
                return paramiko.SFTP_OK
            except OSError as e:
                return failure(e)

    return Files


def nomethod_server(key, interface=None):
    import paramiko

    if interface is None:
        interface = paramiko.SFTPServerInterface

    class NoMethod(paramiko.ServerInterface):
        def get_allowed_auths(self, username):
            return "password"

        def check_auth_none(self, username):
            return paramiko.AUTH_SUCCESSFUL

        def check_channel_request(self, kind, chanid):
            return paramiko.OPEN_SUCCEEDED if kind == "session" else paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

    def handle(conn):
        try:
            transport = paramiko.Transport(conn)
            transport.add_server_key(key)
            transport.set_subsystem_handler("sftp", paramiko.SFTPServer, interface)
            transport.start_server(server=NoMethod())
            while transport.is_active():
                time.sleep(0.2)
        except Exception:
            pass
        finally:
            conn.close()

    return handle


relays = []
relays_lock = threading.Lock()


class Relay:
    def __init__(self, client, target_port):
        self.client = client
        self.server = socket.create_connection(("127.0.0.1", target_port))
        self.frozen = threading.Event()
        for a, b in ((self.client, self.server), (self.server, self.client)):
            threading.Thread(target=self.pump, args=(a, b), daemon=True).start()

    def pump(self, source, sink):
        try:
            while not self.frozen.is_set():
                data = source.recv(65536)
                if not data:
                    break
                if self.frozen.is_set():
                    break  # what arrives after the freeze is swallowed
                sink.sendall(data)
        except OSError:
            pass
        if not self.frozen.is_set():
            for s in (self.client, self.server):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


def control(conn):
    try:
        line = conn.makefile("rb").readline().strip()
        if line == b"freeze":
            with relays_lock:
                for relay in relays:
                    relay.frozen.set()
            conn.sendall(b"frozen\n")
    finally:
        conn.close()


def serve(folder, named):
    sshd_port = named["sshd"]
    import paramiko

    key = paramiko.ECDSAKey.generate(bits=256)
    servers = {
        "garbage": (listener(), garbage),
        "stall": (listener(), stall),
        "nomethod": (listener(), nomethod_server(key)),
    }
    root = os.path.join(folder, "files")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    with open(os.path.join(root, "stall"), "wb") as f:
        f.write(b"never read\n")
    os.symlink("stall", os.path.join(root, "stall-link"))
    servers["files"] = (listener(), nomethod_server(key, file_server_interface(root)))

    def relay(conn):
        try:
            r = Relay(conn, sshd_port)
            with relays_lock:
                relays.append(r)
        except OSError:
            conn.close()

    servers["relay"] = (listener(), relay)
    servers["control"] = (listener(), control)
    for sock, handle in servers.values():
        accept_forever(sock, handle)
    lines = ["%s %d" % item for item in named.items()]
    lines += ["%s %d" % (name, sock.getsockname()[1]) for name, (sock, _) in servers.items()]
    with open(os.path.join(folder, "ports.new"), "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(os.path.join(folder, "ports.new"), os.path.join(folder, "ports"))
    time.sleep(LIFETIME_LIMIT)


def start(folder, named):
    ports = os.path.join(folder, "ports")
    try:
        os.remove(ports)
    except FileNotFoundError:
        pass
    log = open(os.path.join(folder, "scripted.log"), "w")
    child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", folder] + named,
                             stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True, close_fds=True)
    with open(os.path.join(folder, "scripted.pid"), "w") as f:
        f.write(str(child.pid))
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if os.path.exists(ports):
            return 0
        if child.poll() is not None:
            break
        time.sleep(0.05)
    print("the scripted SSH servers did not start (see %s)" % log.name, file=sys.stderr)
    return 1


def stop(folder):
    try:
        loopback_server.end_server(open(os.path.join(folder, "scripted.pid")).read(), __file__)
    except OSError:
        pass  # never started
    return 0


if __name__ == "__main__":
    mode, folder = sys.argv[1], sys.argv[2]
    if mode == "serve":
        serve(folder, {name: int(port) for name, port in (arg.split("=") for arg in sys.argv[3:])})
    elif mode == "start":
        sys.exit(start(folder, sys.argv[3:]))
    elif mode == "stop":
        sys.exit(stop(folder))
    else:
        sys.exit("unknown mode " + mode)
