#!/usr/bin/env bash
# A captured external tool writing 256 MiB of text under Wine, taken into a new document and into the
# Output panel, beside cat of the same bytes through a pipe natively, with Orvane's peak memory.
#   bench/tool_bench.sh [MiB]      (default 256)
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
MIB=${1:-256}
bash "$ROOT/scripts/setup.sh"
configure_and_build ON --target tool_bench
start_display_and_wine
DATA=$(mktemp -d "$BUILD/tool-bench.XXXXXX")
trap 'rm -rf "$DATA"; stop_display_and_wine' EXIT
file="$DATA/out.txt"
# Lines of text with a few accented letters, as a build log or a listing would be.
{ yes 'src/module/file.cpp:1234:56: warning: unused variable « naïve » [-Wunused-variable]' || true; } |
  head -c $(( MIB * 1048576 )) > "$file"
bytes=$(stat -c %s "$file")

secs() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
native_s=$(secs bash -c "cat '$file' | cat > /dev/null")
out=$(wine "$BUILD/bench/tool_bench.exe" "$(winepath -w "$file")" | tr -d '\r')
get() { echo "$out" | awk -v k="$1" '$1 == k { print $2 }'; }
doc_s=$(get document_seconds)
panel_s=$(get panel_seconds)
[ "$(get bytes)" = "$bytes" ] && same=yes || same="NO ($(get bytes) bytes)"

printf 'tool output: %d MiB of text (the new document holds every byte: %s)\n' "$MIB" "$same"
printf 'cat FILE | cat (native pipe)       : %.3f s\n' "$native_s"
printf 'captured into a new document      : %.3f s  (%.1f x cat)\n' "$doc_s" "$(echo "$doc_s / $native_s" | bc -l)"
printf 'captured into the Output panel    : %.3f s  (%.1f x cat)\n' "$panel_s" "$(echo "$panel_s / $native_s" | bc -l)"
printf 'peak memory                       : %.1f MiB (%.1f MiB before the runs; %.2f x the output)\n' \
  "$(echo "$(get peak_bytes) / 1048576" | bc -l)" "$(echo "$(get base_bytes) / 1048576" | bc -l)" \
  "$(echo "$(get peak_bytes) / $bytes" | bc -l)"
