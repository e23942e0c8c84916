#!/usr/bin/env bash
# Benchmarks of the speed targets: builds the benchmark programs and prints their times beside
# native reference tools on the same machine.
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
bash "$ROOT/scripts/setup.sh"
start_display_and_wine
configure_and_build ON --target DocumentBench

work=$(mktemp -d)
trap 'rm -rf "$work"; stop_display_and_wine' EXIT
size_mb=${SIZE_MB:-200}
file="$work/big.txt"
python3 - "$file" "$size_mb" <<'PY'
import sys, random
path, mb = sys.argv[1], int(sys.argv[2])
random.seed(1)
words = ["alpha", "beta", "gamma", "delta", "\u00e9t\u00e9", "\u20ac", "\u65e5\u672c", "z\u00fcrich", "0123456789"]
line = lambda: " ".join(random.choice(words) for _ in range(12)) + "\n"
block = "".join(line() for _ in range(2000)).encode("utf-8")
with open(path, "wb") as f:
    left = mb * 1024 * 1024
    while left > 0:
        f.write(block[:left]); left -= len(block[:left])
PY
secs() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
cat_s=$(secs sh -c "cat '$file' > /dev/null")
cp_s=$(secs cp "$file" "$work/copy.txt")
out=$(wine "$BUILD/bench/DocumentBench.exe" "Z:${file//\//\\}" "Z:${work//\//\\}\\saved.txt" | tr -d '\r')
open_s=$(echo "$out" | awk '/open_seconds/{print $2}')
save_s=$(echo "$out" | awk '/save_seconds/{print $2}')
peak=$(echo "$out" | awk '/peak_bytes/{print $2}')
bytes=$(stat -c %s "$file")
cmp -s "$file" "$work/saved.txt" && same=yes || same=NO
printf 'file: %d MiB of UTF-8 text (saved copy identical: %s)\n' "$size_mb" "$same"
printf 'cat FILE > /dev/null : %.3f s\n' "$cat_s"
printf 'cp FILE COPY         : %.3f s\n' "$cp_s"
printf 'open into a document : %.3f s  (%.1f x cat)\n' "$open_s" "$(echo "$open_s / $cat_s" | bc -l)"
printf 'save the document    : %.3f s  (%.1f x cp)\n' "$save_s" "$(echo "$save_s / $cp_s" | bc -l)"
printf 'peak memory          : %.2f x the file size\n' "$(echo "$peak / $bytes" | bc -l)"

echo
bash "$ROOT/bench/diff_bench.sh"
echo
bash "$ROOT/bench/large_bench.sh"
echo
bash "$ROOT/bench/hash_bench.sh"
echo
bash "$ROOT/bench/open_many_bench.sh"
