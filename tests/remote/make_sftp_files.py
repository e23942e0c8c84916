#!/usr/bin/env python3
"""The files that the SFTP file-operation tests work on, made as root in FOLDER for USER:

  make_sftp_files.py FOLDER USER

  read/limit           100000 bytes
  read/folder/         a folder, with "read/to-folder" a symbolic link to it and "read/broken" a link
                       to nothing; "read/loop" a link to itself, "read/loop-a" and "read/loop-b" links
                       to each other
  read/sparse          200 MiB without data (truncate), for a read that is cancelled
  many/                10005 empty files
  exact/               10000 empty files, as many as a listing keeps
  order/               names of mixed case, prefixes, non-ASCII names and sub-folders; the file
                       "order.expected" beside it lists them, one a line, in Python's sort by (not a
                       folder, ASCII-lower-cased bytes, bytes) over os.scandir
  Each test that saves has a folder of its own: the tests run at once, in processes of their own, and
  one test's files and temporary files must never meet another's, which counts what its folder holds.
  save/                the user's folder of the test of modes, links and owners:
    plain              a file of mode 0640
    target, link       a file and a symbolic link to it
    read-only          mode 0444
    foreign            owned by another user (nobody), writable by all (0666)
  failures/            the user's folder of the tests of saves that fail at a step
    target, link       a file and a symbolic link to it
  cut/                 the user's folder of the tests of saves after a cut write in place
    target, link       a file and a symbolic link to it
  made/                the user's empty folder of the test of files made again
  checked/             the user's empty folder of the test of what a save expects
  locked/              a folder of root's that the user may not write into, holding
    doc                the user's own file
  full/                the user's empty folder, where the fixture mounts a small file system
"""

import os
import pwd
import sys

folder, user = sys.argv[1], sys.argv[2]
account = pwd.getpwnam(user)
other = pwd.getpwnam("nobody")


def own(path, who=account):
    os.lchown(path, who.pw_uid, who.pw_gid)


def make_file(path, data=b"", mode=0o644, who=account):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    own(path, who)


def make_folder(path):
    os.makedirs(path, exist_ok=True)
    own(path)


make_folder(folder)
read = os.path.join(folder, "read")
make_folder(read)
make_file(os.path.join(read, "limit"), bytes(i % 251 for i in range(100000)))
make_folder(os.path.join(read, "folder"))
make_file(os.path.join(read, "folder", "inside"), b"x")
os.symlink("folder", os.path.join(read, "to-folder"))
own(os.path.join(read, "to-folder"))
os.symlink("nothing-here", os.path.join(read, "broken"))
own(os.path.join(read, "broken"))
for name, target in [("loop", "loop"), ("loop-a", "loop-b"), ("loop-b", "loop-a")]:
    os.symlink(target, os.path.join(read, name))
    own(os.path.join(read, name))
sparse = os.path.join(read, "sparse")
make_file(sparse)
os.truncate(sparse, 200 << 20)

many = os.path.join(folder, "many")
make_folder(many)
for i in range(10005):
    open(os.path.join(many, "f%05d" % i), "wb").close()
exact = os.path.join(folder, "exact")
make_folder(exact)
for i in range(10000):
    open(os.path.join(exact, "f%05d" % i), "wb").close()

order = os.path.join(folder, "order")
make_folder(order)
names = ["b", "A", "a", "B", "ab", "aB", "Ab", "a.txt", "A.txt", "abc", "_x", "~y", "0", "10", "9",
         "\u00e9t\u00e9", "Zebra", "zebra", "\u00c9t\u00e9", "\u65e5\u672c", "a b", "a-b"]
for n in names:
    make_file(os.path.join(order, n))
for d in ["z", "Docs", "docs2", "\u00fcber", "A"]:
    path = os.path.join(order, d + "_dir" if d == "A" else d)
    make_folder(path)
entries = list(os.scandir(order.encode()))
entries.sort(key=lambda e: (not e.is_dir(follow_symlinks=False),
                            e.name.translate(bytes.maketrans(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ", b"abcdefghijklmnopqrstuvwxyz")),
                            e.name))
with open(os.path.join(folder, "order.expected"), "wb") as f:
    f.write(b"".join(e.name + b"\n" for e in entries))
own(os.path.join(folder, "order.expected"))

save = os.path.join(folder, "save")
make_folder(save)
make_file(os.path.join(save, "plain"), b"plain before\n", 0o640)
make_file(os.path.join(save, "target"), b"target before\n", 0o644)
os.symlink("target", os.path.join(save, "link"))
own(os.path.join(save, "link"))
make_file(os.path.join(save, "read-only"), b"read-only\n", 0o444)
make_file(os.path.join(save, "foreign"), b"foreign before\n", 0o666, other)

for name in ["failures", "cut"]:
    linked = os.path.join(folder, name)
    make_folder(linked)
    make_file(os.path.join(linked, "target"), b"target before\n", 0o644)
    os.symlink("target", os.path.join(linked, "link"))
    own(os.path.join(linked, "link"))
for name in ["made", "checked"]:
    make_folder(os.path.join(folder, name))

locked = os.path.join(folder, "locked")
os.makedirs(locked)
os.chmod(locked, 0o755)
make_file(os.path.join(locked, "doc"), b"locked before\n", 0o644)
make_folder(os.path.join(folder, "full"))
