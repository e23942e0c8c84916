#!/usr/bin/env bash
# The SSH servers of the remote tests, on 127.0.0.1 only:
#   ssh_fixture.sh start DIR   starts Debian's OpenSSH server on a free high port with host keys of its
#                              own (Ed25519 and ECDSA), password and keyboard-interactive sign-in through
#                              PAM for a test user, and SFTP; then the scripted servers beside it
#                              (scripted_ssh_server.py); the files of the file-operation tests go to
#                              "fixture" in the test user's home (make_sftp_files.py). OpenSSH answers on
#                              these ports: "sshd" offers passwords and prompts, "prompts" the prompts
#                              alone, "norename" an SFTP server that refuses OpenSSH's posix-rename,
#                              "norenames" one that refuses every rename, "short" one whose answers to
#                              reads of files hold at most 4000 bytes (short_reads.c preloaded into
#                              OpenSSH's sftp-server), "slow" one whose first reading of a folder in
#                              each session waits 15 s (strace delays the call),
#                              "full" the server whose folder "fixture/full" has room for 96 KiB (a
#                              small file system of its own; where nothing can be mounted, files there
#                              stop at 64 KiB), and "rsa" a second OpenSSH server whose only host key
#                              is RSA. Writes into DIR: "ports" (a line "NAME PORT" per server), "user"
#                              and "password" (made anew at each start, readable by root only),
#                              "keyscan_ed25519" and "keyscan_rsa" (what ssh-keyscan prints for the two
#                              servers), "keys/" (client keys the test user signs in with), "agents" (a
#                              line "NAME PORT" per SSH agent of agent_relay.py, for
#                              tests/helpers/agent_pipe), "sshd_docs" (the folder, owned by the test
#                              user, of the documents that the remote-document tests open and save
#                              through OpenSSH).
#   ssh_fixture.sh stop DIR    stops them.
# The servers end by themselves after 100 minutes; a sign-in whose client went silent ends within 40 s.
set -euo pipefail
mode=$1 dir=$(realpath -m "$2")   # sshd reads its files again after it re-executes itself in "/"
here=$(cd "$(dirname "$0")" && pwd)
python=$(command -v /usr/bin/python3 || command -v python3)
# A test user of each fixture folder, so that two checkouts (or a benchmark beside the tests) never
# change each other's password or files.
TEST_USER=ovt$(printf '%s' "$dir" | md5sum | cut -c1-8)

stop_servers() {
  local pid name
  for name in sshd sshd_rsa; do
    if [ -f "$dir/$name.pid" ]; then
      pid=$(cat "$dir/$name.pid")
      # Only while the number is still this server's: one that ended by itself long ago may have left
      # its number to another process.
      if tr '\0' '\n' 2>/dev/null < "/proc/$pid/cmdline" | grep -qxF "$dir/${name}_config"; then
        kill "$pid" 2>/dev/null || true
      fi
      rm -f "$dir/$name.pid"
    fi
  done
  if [ -f "$dir/full_mount" ]; then
    umount "$(cat "$dir/full_mount")" 2>/dev/null || true
    rm -f "$dir/full_mount"
  fi
  "$python" "$here/scripted_ssh_server.py" stop "$dir" || true
  "$python" "$here/agent_relay.py" stop "$dir/agents" || true
}

free_port() {
  "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

case $mode in
stop)
  stop_servers
  exit 0
  ;;
start) ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

[ -x /usr/sbin/sshd ] || { echo "/usr/sbin/sshd is missing: scripts/setup.sh installs openssh-server" >&2; exit 1; }
stop_servers
# Passable but not listable: sshd reads the authorized keys as the test user.
mkdir -p "$dir"
chmod 711 "$dir"
rm -f "$dir/ports" "$dir/keyscan_ed25519"
for type in ed25519 ecdsa rsa; do
  [ -f "$dir/host_$type" ] || ssh-keygen -q -t "$type" -N '' -C '' -f "$dir/host_$type"
done

# The test user is made once; its password is new at every start.
id -u "$TEST_USER" >/dev/null 2>&1 || useradd -m -s /bin/sh "$TEST_USER"
password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
echo "$TEST_USER:$password" | chpasswd
(umask 077; printf '%s' "$password" >"$dir/password"; printf '%s' "$TEST_USER" >"$dir/user")
mkdir -p "$dir/authorized_keys"
chmod 755 "$dir/authorized_keys"

# Client keys of the public-key sign-in, readable by the tests and authorized for the test user:
# "ed_pass" (Ed25519 behind the passphrase in "ed_pass.phrase") and "ec_pem" (ECDSA in PEM, no passphrase).
mkdir -p "$dir/keys"
chmod 755 "$dir/keys"
[ -f "$dir/keys/ed_pass" ] || ssh-keygen -q -t ed25519 -N 'orvane-test-phrase' -C '' -f "$dir/keys/ed_pass"
printf '%s' 'orvane-test-phrase' >"$dir/keys/ed_pass.phrase"
[ -f "$dir/keys/ec_pem" ] || ssh-keygen -q -t ecdsa -b 256 -m PEM -N '' -C '' -f "$dir/keys/ec_pem"
# "stranger": an Ed25519 key without a passphrase that the server does not take.
[ -f "$dir/keys/stranger" ] || ssh-keygen -q -t ed25519 -N '' -C '' -f "$dir/keys/stranger"
# "rsa" (OpenSSH's format) and "rsa_pem" (PEM): RSA keys without a passphrase, which the server takes
# with SHA-2 signatures only.
[ -f "$dir/keys/rsa" ] || ssh-keygen -q -t rsa -b 2048 -N '' -C '' -f "$dir/keys/rsa"
[ -f "$dir/keys/rsa_pem" ] || ssh-keygen -q -t rsa -b 2048 -m PEM -N '' -C '' -f "$dir/keys/rsa_pem"
chmod 644 "$dir/keys/"*
# The SSH agents' keys (ssh-add wants them private): "a1" to "a5" the server does not take, "a6" and
# "a7" it does, and the RSA key "ar".
mkdir -p "$dir/agent_keys"
chmod 700 "$dir/agent_keys"
for n in 1 2 3 4 5 6 7; do
  [ -f "$dir/agent_keys/a$n" ] || ssh-keygen -q -t ed25519 -N '' -C "agent key $n" -f "$dir/agent_keys/a$n"
done
[ -f "$dir/agent_keys/ar" ] || ssh-keygen -q -t rsa -b 2048 -N '' -C "agent RSA key" -f "$dir/agent_keys/ar"
cat "$dir/keys/ed_pass.pub" "$dir/keys/ec_pem.pub" "$dir/keys/rsa.pub" "$dir/keys/rsa_pem.pub" \
  "$dir/agent_keys/a6.pub" "$dir/agent_keys/a7.pub" "$dir/agent_keys/ar.pub" >"$dir/authorized_keys/$TEST_USER"
chmod 644 "$dir/authorized_keys/$TEST_USER"

# Two ports: the second offers keyboard-interactive prompts alone. (After a failed password, OpenSSH's
# PAM session refuses a user that the prompts then let in: its credentials step still sees the failure.)
# The files the file operations work on, in the test user's home, made afresh at each start.
home=$(getent passwd "$TEST_USER" | cut -d: -f6)
files=$home/fixture
! mountpoint -q "$files/full" || umount "$files/full"
rm -rf "$files"
"$python" "$here/make_sftp_files.py" "$files" "$TEST_USER"

port=$(free_port)
prompts_port=$(free_port)
norename_port=$(free_port)
norenames_port=$(free_port)
short_port=$(free_port)
slow_port=$(free_port)
rsa_port=$(free_port)
# OpenSSH's SFTP server with short answers to reads, and with a slow first folder read.
[ -x /usr/lib/openssh/sftp-server ] || { echo "/usr/lib/openssh/sftp-server is missing" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is missing: scripts/setup.sh installs it" >&2; exit 1; }
cc -shared -fPIC -O2 -o "$dir/short_reads.so" "$here/short_reads.c" -ldl
chmod 755 "$dir/short_reads.so"
# A full disk: a small file system of its own mounted on "fixture/full" (96 KiB); where this machine
# mounts nothing, a port of its own whose SFTP server may not write files past 64 KiB (a signal that
# would end it is ignored, so the write fails as on a full disk).
full_port=$port
if mount -t tmpfs -o size=96k,mode=0755,uid="$(id -u "$TEST_USER")",gid="$(id -g "$TEST_USER")" \
     orvane-full "$files/full" 2>/dev/null; then
  echo "$files/full" >"$dir/full_mount"
  full_match=
else
  full_port=$(free_port)
  printf '#!/bin/bash\nulimit -f 64\ntrap "" XFSZ\nexec /usr/lib/openssh/sftp-server\n' >"$dir/limited_sftp"
  chmod 755 "$dir/limited_sftp"
  full_match="Match LocalPort $full_port
  ForceCommand $dir/limited_sftp"
fi
# The shared settings of both OpenSSH servers.
common_config="PidFile none
UsePAM yes
PasswordAuthentication yes
KbdInteractiveAuthentication yes
PubkeyAuthentication yes
PubkeyAcceptedAlgorithms -ssh-rsa
AuthorizedKeysFile $dir/authorized_keys/%u
StrictModes no
PermitRootLogin no
AllowUsers $TEST_USER
MaxAuthTries 30
MaxStartups 100
LoginGraceTime 120
ClientAliveInterval 10
ClientAliveCountMax 3
Subsystem sftp internal-sftp"
cat >"$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1:$port
ListenAddress 127.0.0.1:$prompts_port
ListenAddress 127.0.0.1:$norename_port
ListenAddress 127.0.0.1:$norenames_port
ListenAddress 127.0.0.1:$short_port
ListenAddress 127.0.0.1:$slow_port
$([ "$full_port" = "$port" ] || echo "ListenAddress 127.0.0.1:$full_port")
HostKey $dir/host_ed25519
HostKey $dir/host_ecdsa
$common_config
Match LocalPort $prompts_port
  PasswordAuthentication no
Match LocalPort $norename_port
  ForceCommand internal-sftp -P posix-rename
Match LocalPort $norenames_port
  ForceCommand internal-sftp -P posix-rename,rename
Match LocalPort $short_port
  ForceCommand env LD_PRELOAD=$dir/short_reads.so /usr/lib/openssh/sftp-server
Match LocalPort $slow_port
  ForceCommand strace -f -qq -o /dev/null -e trace=getdents64 -e inject=getdents64:delay_enter=15s:when=1 /usr/lib/openssh/sftp-server
$full_match
CONF
# The second server: RSA is its only host key, offered with SHA-2 signatures only.
cat >"$dir/sshd_rsa_config" <<CONF
ListenAddress 127.0.0.1:$rsa_port
HostKey $dir/host_rsa
HostKeyAlgorithms rsa-sha2-512,rsa-sha2-256
$common_config
CONF
# sshd's own privilege-separation folder
mkdir -p /run/sshd
chmod 755 /run/sshd
# start_sshd NAME PORT KEYTYPE: starts the server of DIR/NAME_config and waits until ssh-keyscan reads
# its key of that type into DIR/keyscan_KEYTYPE.
start_sshd() {
  local name=$1 on=$2 type=$3
  setsid timeout 6000 /usr/sbin/sshd -D -e -f "$dir/${name}_config" </dev/null >"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
  for _ in $(seq 200); do
    if ssh-keyscan -T 2 -p "$on" -t "$type" 127.0.0.1 >"$dir/keyscan_$type" 2>/dev/null \
       && [ -s "$dir/keyscan_$type" ]; then
      return 0
    fi
    kill -0 "$(cat "$dir/$name.pid")" 2>/dev/null || { tail -n 20 "$dir/$name.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "sshd did not answer on port $on" >&2; tail -n 20 "$dir/$name.log" >&2; exit 1
}
start_sshd sshd "$port" ed25519
start_sshd sshd_rsa "$rsa_port" rsa

"$python" "$here/scripted_ssh_server.py" start "$dir" "sshd=$port" "prompts=$prompts_port" \
  "norename=$norename_port" "norenames=$norenames_port" "short=$short_port" "slow=$slow_port" "full=$full_port" \
  "rsa=$rsa_port"

# The documents of the opening and saving tests, served by "files" from DIR/files/docs: one text in
# UTF-8, in UTF-16 LE with its mark and in Windows-1252 (as iconv makes them), and copies of each that
# the saving tests write over.
docs=$dir/files/docs
mkdir -p "$docs"
printf 'Gr\xc3\xbc\xc3\x9fe aus K\xc3\xb6ln \xe2\x80\x94 caf\xc3\xa9, na\xc3\xafve\r\nzweite Zeile \xe2\x82\xac 5\r\n' >"$docs/utf8.txt"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$docs/utf8.txt"; } >"$docs/utf16.txt"
iconv -f UTF-8 -t WINDOWS-1252 "$docs/utf8.txt" >"$docs/cp1252.txt"
for name in utf8 utf16 cp1252; do cp "$docs/$name.txt" "$docs/save-$name.txt"; done
cp "$docs/utf8.txt" "$docs/read-only.txt"
chmod 0444 "$docs/read-only.txt"
cp "$docs/utf8.txt" "$docs/noperm.txt"
printf 'MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00binary\n' >"$docs/program.bin"
printf '#!/usr/bin/env python3\nprint("hi")\n' >"$docs/script"
printf 'target\n' >"$docs/target.txt"
ln -s target.txt "$docs/link.txt"
# The same documents for the tests through OpenSSH, owned by the test user, with the names those
# tests write (as root, which keeps a file's owner when it writes over it) made beforehand.
sshd_docs=$files/docs
mkdir -p "$sshd_docs"
cp -a "$docs/." "$sshd_docs/"
for name in again typing conflict window restored check reload failed; do : >"$sshd_docs/$name.txt"; done
# A private file, readable by its owner alone.
printf 'private\n' >"$sshd_docs/private.txt"
chmod 0600 "$sshd_docs/private.txt"
chown -R "$TEST_USER:" "$sshd_docs"
echo "$sshd_docs" >"$dir/sshd_docs"
echo "SSH test servers:"
cat "$dir/ports"

# The agents, each listing its keys in the order given.
"$python" "$here/agent_relay.py" start "$dir/agents" "$dir/agent_keys" \
  signer=a6 fifth=a1,a2,a3,a4,a6 seven=a1,a2,a3,a4,a5,a6,a7 three=a1,a2,a3 four=a1,a2,a3,a4 empty= rsa=ar
