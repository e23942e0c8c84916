#!/usr/bin/env bash
# A captured external tool writing 256 MiB of text under Wine, taken into a new document and into the
# Output panel, beside cat of the same bytes through a pipe natively, with Orvane's peak memory of each
# (a process of its own for each), and the floors under Wine measured in the same run: the same tool's
# output read through the process layer alone, through the least reader of a pipe, and the time it takes
# to write fresh memory of the output's size once (what keeping the output costs in page faults).
#   bench/tool_bench.sh [MiB]      (default 256)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MIB=${1:-$(smoke_or 256 1)}
bench_build tool_bench
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/tool-bench.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT
file="$DATA/out.txt"
# The tool copies the file to its standard output in writes of 128 KiB, as cat does.
# Lines of text with a few accented letters, as a build log or a listing would be.
{ yes 'src/module/file.cpp:1234:56: warning: unused variable « naïve » [-Wunused-variable]' || true; } |
  head -c $(( MIB * 1048576 )) > "$file"
bytes=$(stat -c %s "$file")

secs() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
native_s=$(secs bash -c "cat '$file' | cat > /dev/null")
run() { bench_wine "$ORVANE_BUILD/bench/tool_bench.exe" "$1" "$(windows_path "$file")" | tr -d '\r'; }
get() { echo "$2" | awk -v k="$1" '$1 == k { print $2 }'; }
failed=0
# row LABEL OUTPUT: the time against cat (at most 3 x) and the peak against the output (at most 1.5 x).
row() {
  local s peak ratio times verdict
  s=$(get seconds "$2") peak=$(get peak_bytes "$2")
  ratio=$(echo "$s / $native_s" | bc -l) times=$(echo "$peak / $bytes" | bc -l)
  verdict=$(awk -v r="$ratio" -v m="$times" 'BEGIN { print (r <= 3 ? "ok" : "SLOWER") ", peak " (m <= 1.5 ? "ok" : "ABOVE") }')
  [ "$verdict" = "ok, peak ok" ] || missed
  lost=
  [ "$(get bytes "$2")" -ge "$bytes" ] || { lost="TEXT LOST ($(get bytes "$2") bytes)"; verdict+=", $lost"; failed=1; }
  summary "tool output $1, $MIB MiB" "$(printf '%.3f s' "$s")" "$(printf 'cat piped to cat %.3f s' "$native_s")" \
    "$(printf '%.2f' "$ratio")" "<=3" "$lost"
  summary "tool output $1, peak (x output)" "$(printf '%.2f' "$times")" - - "<=1.5"
  printf '%-34s: %.3f s  (%.1f x cat; at most 3)  peak %.1f MiB (%.2f x the output; at most 1.5): %s\n' "$1" "$s" \
    "$ratio" "$(echo "$peak / 1048576" | bc -l)" "$times" "$verdict"
  printf '%-34s  %.3f s above the pipe and memory floors below (%.1f x cat)\n' '' "$(echo "$s - $least" | bc -l)" \
    "$(echo "($s - $least) / $native_s" | bc -l)"
}
floor=$(run floor)
touch=$(bench_wine "$ORVANE_BUILD/bench/tool_bench.exe" touch "$bytes" | tr -d '\r')
least=$(echo "$(get seconds "$floor") + $(get seconds "$touch")" | bc -l)
document=$(run document)
panel=$(run panel)
pipe=$(run pipe)

printf 'tool output: %d MiB of text (the new document holds every byte: %s)\n' "$MIB" \
  "$([ "$(get bytes "$document")" = "$bytes" ] && echo yes || echo "NO ($(get bytes "$document") bytes)")"
printf 'cat FILE | cat (native pipe)       : %.3f s\n' "$native_s"
row 'captured into a new document' "$document"
row 'captured into the Output panel' "$panel"
printf 'the output read and dropped        : %.3f s  (%.1f x cat): the process layer and the pipe alone, under Wine\n' \
  "$(get seconds "$pipe")" "$(echo "$(get seconds "$pipe") / $native_s" | bc -l)"
printf 'floor: the pipe alone              : %.3f s  (%.1f x cat): blocking reads of 1 MiB from an anonymous pipe, under Wine\n' \
  "$(get seconds "$floor")" "$(echo "$(get seconds "$floor") / $native_s" | bc -l)"
printf 'floor: fresh memory of its size    : %.3f s  (%.1f x cat): writing %d MiB of newly allocated memory once, under Wine\n' \
  "$(get seconds "$touch")" "$(echo "$(get seconds "$touch") / $native_s" | bc -l)" "$MIB"
[ "$(get bytes "$floor")" = "$bytes" ] || { echo "the pipe floor read $(get bytes "$floor") bytes"; failed=1; }
printf 'before the runs                    : %.1f MiB\n' "$(echo "$(get base_bytes "$document") / 1048576" | bc -l)"
exit "$failed"
