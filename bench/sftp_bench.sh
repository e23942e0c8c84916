#!/usr/bin/env bash
# Reading and saving a 64 MiB file over SFTP: sftp::Connection (sftp_bench.exe, under Wine) beside
# OpenSSH's own sftp client (native, "sftp -b" get and put of the same file), both against the same
# OpenSSH server on 127.0.0.1 (the test fixture, tests/remote/ssh_fixture.sh), in one run.
# Target of each row: at most 1.2 times the time of OpenSSH's "sftp" get or put run (a run of OpenSSH's
# client signs in first), the median of three runs of each side, made side by side: each round runs
# OpenSSH's get, our read and save, and OpenSSH's put, one after the other. Beside it, the ratio to
# OpenSSH's transfer alone (its run less the median time of a run that moves nothing) is printed; our
# side is timed with the session already open. The save replaces an existing file as the program's saves
# do (a temporary file, written, flushed to the server's disk, renamed over the file with OpenSSH's
# posix-rename): the time of that flush, which OpenSSH's put does not make, and the save's memory are
# printed.
#   bench/sftp_bench.sh        SIZE_MB (default 64) sets the size of the file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build sftp_bench
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/bench-sftp.XXXXXX")
# One folder, so one test user, for every run; the short form has its own, as it runs beside the tests
# and may run beside a full run.
SERVER=$ORVANE_BUILD/bench-ssh$(smoke_or "" -smoke)
home=
finish() {
  bash "$ROOT/tests/remote/ssh_fixture.sh" stop "$SERVER"
  [ -z "$home" ] || rm -f "$home/bench.bin" "$home/bench-copy.bin" "$home/bench-put.bin"
  rm -rf "$DATA"
  bench_stop
}
trap finish EXIT
bash "$ROOT/tests/remote/ssh_fixture.sh" start "$SERVER" >/dev/null

size_mb=${SIZE_MB:-$(smoke_or 64 1)}
user=$(cat "$SERVER/user")
port=$(awk '$1 == "sshd" { print $2 }' "$SERVER/ports")
home=$(getent passwd "$user" | cut -d: -f6)
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$home/bench.bin"
chown "$user:" "$home/bench.bin"
# Our side signs in with the password and knows the server's key; OpenSSH's with a key of its own.
line=$(cat "$SERVER/keyscan_ed25519")
echo "[127.0.0.1]:$port ${line#* }" >"$DATA/known_hosts"
ssh-keygen -q -t ed25519 -N '' -f "$DATA/id"
cp "$DATA/id.pub" "$SERVER/authorized_keys/$user"
sftp_run() {   # sftp_run BATCH
  sftp -q -b "$1" -i "$DATA/id" -P "$port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
    -o BatchMode=yes "$user@127.0.0.1" >/dev/null
}
# The seconds a command takes.
seconds() {
  local t0 t1
  t0=$(date +%s%N); "$@"; t1=$(date +%s%N)
  awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
maximum() { printf '%s\n' "$@" | sort -g | tail -n 1; }
echo "get bench.bin $DATA/got.bin" >"$DATA/get.batch"
echo "put $DATA/got.bin bench-put.bin" >"$DATA/put.batch"
echo "pwd" >"$DATA/none.batch"
field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' <<< "$2"; }
# The copy that our saves replace is there before the first round.
cp "$home/bench.bin" "$home/bench-copy.bin"
chown "$user:" "$home/bench-copy.bin"
signins=() gets=() puts=() reads=() saves=() flushes=() peaks=() grown=() sets=()
for round in $(seq "$(smoke_or 3 1)"); do
  signins+=("$(seconds sftp_run "$DATA/none.batch")")
  gets+=("$(seconds sftp_run "$DATA/get.batch")")
  out=$(bench_wine "$ORVANE_BUILD/bench/sftp_bench.exe" "$port" "$user" "$(cat "$SERVER/password")" \
    "$(windows_path "$DATA/known_hosts")" bench.bin bench-copy.bin 1 | tr -d '\r')
  puts+=("$(seconds sftp_run "$DATA/put.batch")")
  reads+=("$(field read_seconds "$out")")
  saves+=("$(field save_seconds "$out")")
  flushes+=("$(field save_flush_seconds "$out")")
  peaks+=("$(field save_peak_above_bytes "$out")")
  grown+=("$(field save_working_set_growth "$out")")
  sets+=("$(field peak_working_set "$out")")
  bytes=$(field bytes "$out")
  echo "round $round: sftp get ${gets[-1]} s, put ${puts[-1]} s; ours read ${reads[-1]} s, save ${saves[-1]} s"
done
cmp -s "$DATA/got.bin" "$home/bench.bin" || { echo "OpenSSH's get did not bring the file back whole" >&2; exit 1; }
cmp -s "$home/bench-copy.bin" "$home/bench.bin" || { echo "the saved copy differs from the file" >&2; exit 1; }
signin_s=$(median "${signins[@]}")
get_s=$(median "${gets[@]}")
put_s=$(median "${puts[@]}")
read_s=$(median "${reads[@]}")
save_s=$(median "${saves[@]}")
mbs() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%.1f", b / 1048576 / s }'; }
failed=0
printf '%-5s %8s %8s %9s %10s %10s %9s %13s %7s %s\n' step "ours s" "sftp s" "transfer" "ours MB/s" "sftp MB/s" \
  ours/sftp ours/transfer target result
for step in read save; do
  ours=$([ "$step" = read ] && echo "$read_s" || echo "$save_s")
  theirs=$([ "$step" = read ] && echo "$get_s" || echo "$put_s")
  transfer=$(awk -v a="$theirs" -v b="$signin_s" 'BEGIN { printf "%.4f", a - b }')
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
  strict=$(awk -v a="$ours" -v b="$transfer" 'BEGIN { r = 0; if (b > 0) r = a / b; printf "%.2f", r }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.20 ? "target met" : "target NOT met") }')
  [ "$verdict" = "target met" ] || missed
  summary "SFTP $step, $size_mb MiB" "$ours s" "sftp $([ "$step" = read ] && echo get || echo put) $theirs s" "$ratio" "<=1.20"
  printf '%-5s %8.4f %8.4f %9.4f %10s %10s %9s %13s %7s %s\n' "$step" "$ours" "$theirs" "$transfer" "$(mbs "$ours")" \
    "$(mbs "$theirs")" "$ratio" "$strict" "<=1.20" "$verdict"
done
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
echo "save: $(median "${flushes[@]}") s of a save (the median) flushed the temporary file to the server's disk"
echo "save's peak memory: the working set grew by $(mib "$(maximum "${grown[@]}")") MiB during a save of $(mib "$bytes")" \
  "MiB (libssh2's requests included); own allocations above the bytes saved $(mib "$(maximum "${peaks[@]}")") MiB (the" \
  "bytes are one copy, shared by the job); the process's peak working set $(mib "$(maximum "${sets[@]}")") MiB"
echo "(ours: sftp::Connection's read and save jobs under Wine, the session already open; sftp: OpenSSH's client"
echo " natively, each run signing in first; both the median of $(smoke_or three one) rounds run side by side; transfer: that less"
echo " the median run that moves nothing (${signin_s} s); the same $size_mb MiB file and server. Load when run:"
echo " $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores.)"
exit "$failed"
