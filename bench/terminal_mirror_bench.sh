#!/usr/bin/env bash
# The Terminal panel drawing a flood of shell output (under Wine) beside xterm (native) showing `cat` of
# the same file, both on the same virtual display, in one run. The stream is ~100 MB of coloured
# listings and log lines. Ours: a visible panel fed by a stand-in for the shell's process that replays
# the file at full speed, timed until the panel has drawn the shell's end; xterm: from its start until
# cat has ended. Prints MB/s for both and their ratio, the longest and the 99th-percentile drawing
# call of the panel and the lines the panel drew per second, then whether the drawing calls keep to
# their targets (99th percentile at most 8 ms, none over 33 ms) and the machine's load, since a busy
# machine stretches them.
#   bench/terminal_mirror_bench.sh   SIZE_MB (default 100) sets the size of the stream.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build terminal_mirror_bench

# What this benchmark alone needs: the terminal it is measured against.
with_xterm=yes
bench_tool xterm || with_xterm=no

bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/bench-terminal-mirror.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

size_mb=${SIZE_MB:-$(smoke_or 100 1)}
python3 - "$DATA/stream.bin" "$size_mb" <<'PY'
import random, sys
out, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(87)
words = ["alpha", "beta", "gamma", "caf\u00e9", "\u4e2d\u6587", "request", "handler", "timeout", "0x7ffe", "config.yaml"]
def line():
    kind = rng.randint(0, 3)
    text = " ".join(rng.choice(words) for _ in range(rng.randint(3, 16)))
    if kind == 0:
        return f"-rw-r--r-- 1 dev staff {rng.randint(0, 10**7):>8} Jan {rng.randint(1, 28):>2} \x1b[01;34m{text}\x1b[0m"
    if kind == 1:
        return f"2024-03-01T10:00:{rng.randint(0, 59):02}Z \x1b[32mINFO \x1b[0m {text}"
    if kind == 2:
        return f"\x1b[38;5;{rng.randint(16, 231)}m{text}\x1b[0m \x1b[38;2;120;160;200m{rng.random():.6f}\x1b[0m"
    return text
block = "\r\n".join(line() for _ in range(40000)) + "\r\n"
data = block.encode("utf-8")
size = mb * 1000 * 1000
with open(out, "wb") as f:
    left = size
    while left > len(data):
        f.write(data)
        left -= len(data)
    f.write(data[:data.rfind(b"\r\n", 0, left) + 2])
PY
bytes=$(stat -c %s "$DATA/stream.bin")

# Ours.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
bench_wine "$ORVANE_BUILD/bench/terminal_mirror_bench.exe" "$(windows_path "$DATA/stream.bin")" | tr -d '\r' >"$DATA/ours.txt"
read -r _ _ _ ours_s _ refreshes _ longest _ p99 _ lines <"$DATA/ours.txt"

# xterm, on the same display and of about the same size, until cat has written the last byte.
xterm_rate=- ratio=-
mb=$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')
ours_rate=$(awk -v m="$mb" -v s="$ours_s" 'BEGIN { printf "%.1f", m / s }')
if [ "$with_xterm" = yes ]; then
  t0=$(date +%s%N)
  xterm -geometry 120x36 -e sh -c "cat '$DATA/stream.bin'"
  t1=$(date +%s%N)
  xterm_s=$(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }')
  xterm_rate=$(awk -v m="$mb" -v s="$xterm_s" 'BEGIN { printf "%.1f", m / s }')
  ratio=$(awk -v a="$ours_rate" -v b="$xterm_rate" 'BEGIN { printf "%.2f", a / b }')
fi
lines_s=$(awk -v l="$lines" -v s="$ours_s" 'BEGIN { printf "%.0f", l / s }')
printf '%-30s %7s %9s %9s %9s %6s %10s %7s %11s\n' case MB "ours MB/s" "xterm MB/s" ratio slices "longest ms" "p99 ms" "lines/s"
printf '%-30s %7.1f %9s %9s %9s %6s %10s %7s %11s\n' "shell output, visible panel" "$mb" "$ours_rate" "$xterm_rate" \
  "$ratio" "$refreshes" "$longest" "$p99" "$lines_s"
echo "(ours: the Terminal panel under Wine fed by a replaying stand-in for the shell, until it drew the shell's"
echo " end; xterm: cat of the same file, from xterm's start to its end. ratio: ours MB/s / xterm MB/s. slices:"
echo " the panel's drawing calls; longest and p99: their times.)"
met() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "met" : "NOT met" }'; }
echo "target: 99th-percentile slice at most 8 ms: $p99 ms, $(met "$p99" 8)"
echo "target: no slice over 33 ms: longest $longest ms, $(met "$longest" 33)"
summary "terminal panel drawing, $size_mb MB" "$ours_rate MB/s" "$([ "$with_xterm" = yes ] && echo "xterm $xterm_rate MB/s" || echo -)" \
  "$ratio" -
summary "terminal panel, 99th-percentile slice" "$p99 ms" - - "<=8"
summary "terminal panel, longest slice" "$longest ms" - - "<=33"
echo "load average during the run: $load_before (before), $(cut -d' ' -f1-3 /proc/loadavg) (after)"
