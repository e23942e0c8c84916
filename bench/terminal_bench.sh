#!/usr/bin/env bash
# The terminal emulator (term::Screen, under Wine) beside tmux (native) on the same generated stream of
# shell output: coloured "ls -lR"-style listings, SGR-coloured log lines in the 16, 256 and direct
# colour forms, some UTF-8 (accented, CJK, symbols) and cursor movement (progress bars redrawn in
# place, lines rewritten above). Both take it on a 200 x 50 screen with a history of 10,000 lines;
# tmux gets it as `cat` of the file in a detached pane, timed until a wait-for signal after it ends.
# Prints MB/s for both and their ratio (target: no slower than tmux), and checks that both end with
# the same screen (rows with trailing blanks trimmed, and the cursor).
#   bench/terminal_bench.sh   SIZE_MB (default 300) sets the size of the stream.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build terminal_bench

# What this benchmark alone needs: the terminal it is measured against.
with_tmux=yes
bench_tool tmux || with_tmux=no

bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/bench-terminal.XXXXXX")
SOCK=orvane-bench-$$
trap '[ "$with_tmux" = no ] || for r in 1 2 3; do tmux -L "$SOCK-$r" kill-server 2>/dev/null || true; done
      rm -rf "$DATA"; bench_stop' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

size_mb=${SIZE_MB:-$(smoke_or 300 1)}
python3 - "$DATA/stream.bin" "$size_mb" <<'PY'
import random, sys
out, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(86)
words = ["alpha", "beta", "gamma", "delta", "caf\u00e9", "\u20ac5", "\u4e2d\u6587", "\u2192", "na\u00efve",
         "request", "handler", "timeout", "0x7ffe", "config.yaml"]
colours = {"dir": "01;34", "exe": "01;32", "link": "01;36", "zip": "01;31", "img": "01;35"}
def listing():
    lines = [f"./src/module{rng.randint(0, 999)}:", f"total {rng.randint(8, 400)}"]
    for _ in range(rng.randint(3, 14)):
        kind = rng.choice(["dir", "exe", "link", "zip", "img", "plain", "plain", "plain"])
        name = rng.choice(words).replace("\u2192", "to") + rng.choice(["", ".c", ".h", ".txt", ".tar.gz"])
        mode = "drwxr-xr-x" if kind == "dir" else "-rwxr-xr-x" if kind == "exe" else "-rw-r--r--"
        shown = name if kind == "plain" else f"\x1b[{colours[kind]}m{name}\x1b[0m"
        lines.append(f"{mode} 1 dev staff {rng.randint(0, 10**7):>8} Jan {rng.randint(1, 28):>2} 12:{rng.randint(0, 59):02} {shown}")
    lines.append("")
    return lines
def log():
    level, colour = rng.choice([("INFO", "32"), ("INFO", "32"), ("WARN", "33"), ("ERROR", "1;31"),
                                ("DEBUG", "38;5;244"), ("TRACE", "38;2;120;160;200")])
    text = " ".join(rng.choice(words) for _ in range(rng.randint(4, 30)))
    return [f"2024-03-{rng.randint(1, 28):02}T10:{rng.randint(0, 59):02}:{rng.randint(0, 59):02}.{rng.randint(0, 999):03}Z "
            f"\x1b[{colour}m{level:<5}\x1b[0m [worker-{rng.randint(1, 16)}] {text}"]
def progress():
    steps = rng.randint(3, 8)
    parts = []
    for i in range(steps + 1):
        done = i * 40 // steps
        parts.append(f"\r\x1b[36m[{'#' * done}{' ' * (40 - done)}]\x1b[0m {i * 100 // steps:3}%\x1b[K")
    return ["".join(parts)]
def rewrite():
    return [f"pending {rng.choice(words)}", f"\x1b[A\x1b[2K\r\x1b[1mdone\x1b[22m {rng.choice(words)}"]
block = []
while sum(len(l) for l in block) < min(4, mb) * 1024 * 1024:
    block += rng.choice([listing, log, log, log, progress, rewrite])()
data = ("\r\n".join(block) + "\r\n").encode("utf-8")
size = mb * 1024 * 1024
with open(out, "wb") as f:
    left = size
    while left > len(data):
        f.write(data)
        left -= len(data)
    f.write(data[:data.rfind(b"\r\n", 0, left) + 2])  # ends on a whole line
PY
bytes=$(stat -c %s "$DATA/stream.bin")

# Ours: the feeding alone by the program's own clock, best of three.
bench_wine "$ORVANE_BUILD/bench/terminal_bench.exe" "$(windows_path "$DATA/stream.bin")" | tr -d '\r' >"$DATA/ours.txt"
ours_s=$(awk '$1 == "bytes" { print $4 }' "$DATA/ours.txt")
mb=$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')
ours_rate=$(awk -v m="$mb" -v s="$ours_s" 'BEGIN { printf "%.1f", m / s }')
if [ "$with_tmux" = no ]; then
  printf 'shell output, 200 x 50, history 10k: %.1f MB in %.3f s, %s MB/s (tmux is not installed: no reference)\n' \
    "$mb" "$ours_s" "$ours_rate"
  summary "terminal parsing, $size_mb MiB" "$ours_rate MB/s" - - ">=1.00"
  exit 0
fi

# tmux: a fresh server each run, from the pane's start until `cat` has written the last byte; best of
# three. Its screen is taken after the last run.
cat >"$DATA/tmux.conf" <<'EOF'
set -g status off
set -g history-limit 10000
set -g default-terminal xterm-256color
EOF
tmux_s=
runs=$(smoke_or 3 1)
for run in $(seq "$runs"); do
  sock=$SOCK-$run   # a server of its own each run: a server still ending would take the next session down
  t0=$(date +%s%N)
  tmux -L "$sock" -u -f "$DATA/tmux.conf" new-session -d -s bench -x 200 -y 50 \
    "cat '$DATA/stream.bin'; tmux -L $sock wait-for -S done; sleep 600"
  tmux -L "$sock" wait-for done
  t1=$(date +%s%N)
  s=$(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }')
  tmux_s=$(awk -v a="${tmux_s:-999999}" -v b="$s" 'BEGIN { print (b < a) ? b : a }')
  if [ "$run" = "$runs" ]; then
    {
      tmux -L "$sock" display -p -t bench 'cursor #{cursor_x} #{cursor_y}'
      tmux -L "$sock" capture-pane -p -t bench -S 0 -E 49 | sed 's/^/row /'
    } >"$DATA/tmux.txt"
  fi
  tmux -L "$sock" kill-server
done

grep -v '^bytes ' "$DATA/ours.txt" | sed 's/ *$//' >"$DATA/ours.screen"
sed 's/ *$//' "$DATA/tmux.txt" >"$DATA/tmux.screen"
if cmp -s "$DATA/ours.screen" "$DATA/tmux.screen"; then same=yes; else same=NO; fi

tmux_rate=$(awk -v m="$mb" -v s="$tmux_s" 'BEGIN { printf "%.1f", m / s }')
ratio=$(awk -v a="$ours_rate" -v b="$tmux_rate" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 1.00 ? "ok" : "SLOWER") }')
summary "terminal parsing, $size_mb MiB" "$ours_rate MB/s" "tmux $tmux_rate MB/s" "$ratio" ">=1.00" \
  "$([ "$same" = yes ] || echo "SCREENS DIFFER")"
printf '%-34s %8s %9s %9s %9s %9s %7s %6s %5s %s\n' case MB "ours s" "tmux s" "ours MB/s" "tmux MB/s" ratio target same result
printf '%-34s %8.1f %9.3f %9.3f %9s %9s %7s %6s %5s %s\n' "shell output, 200 x 50, history 10k" "$mb" "$ours_s" \
  "$tmux_s" "$ours_rate" "$tmux_rate" "$ratio" ">=1.00" "$same" "$verdict"
echo "(ours: term::Screen::Feed in reads of 64 KiB under Wine, by the program's own clock, best of three fresh"
echo " screens; tmux 3.x: a detached pane running cat of the file, from the session's start to a wait-for signal"
echo " after cat ends, best of three fresh servers. ratio: ours MB/s / tmux MB/s. same: both final screens, rows"
echo " trimmed of trailing blanks, and the cursor are equal.)"
if [ "$same" != yes ]; then
  diff "$DATA/ours.screen" "$DATA/tmux.screen" | head -20 >&2 || true
  exit 1
fi
