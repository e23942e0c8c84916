#!/usr/bin/env bash
# Detects and decodes large UTF-8, UTF-16 LE and Windows-1252 files with Orvane's code (under Wine) and
# sets the throughput beside glibc's iconv converting the same bytes to UTF-8 natively.
#   bench/encoding_bench.sh [MiB]      (default 256)
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
MIB=${1:-256}
bash "$ROOT/scripts/setup.sh"
configure_and_build ON --target encoding_bench
start_display_and_wine
DATA=$(mktemp -d "$BUILD/bench-data.XXXXXX")
trap 'rm -rf "$DATA"; stop_display_and_wine' EXIT
EXE="$BUILD/bench/encoding_bench.exe"
wine "$EXE" make "$(winepath -w "$DATA")" "$MIB"

# Best of three runs of iconv, in MiB/s.
iconv_speed() {   # iconv_speed FROM FILE
  local best=999999 t0 t1 ms size
  size=$(stat -c %s "$2")
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    iconv -f "$1" -t UTF-8 "$2" >/dev/null
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    [ "$ms" -lt "$best" ] && best=$ms
  done
  [ "$best" -lt 1 ] && best=1
  echo $(( size * 1000 / 1048576 / best ))
}

printf '%-10s %6s %10s %8s %8s %8s %8s %10s\n' input MiB detect decode file touch iconv file/iconv
for spec in "utf-8.txt 65001 UTF-8" "utf-16le.txt 1200 UTF-16LE" "cp1252.txt 1252 CP1252"; do
  set -- $spec
  file="$DATA/$1"
  read -r _ detect _ decode _ whole _ touch < <(wine "$EXE" run "$(winepath -w "$file")" "$2")
  ref=$(iconv_speed "$3" "$file")
  ratio=$(awk -v a="$whole" -v b="$ref" 'BEGIN { printf "%.2f", a / b }')
  printf '%-10s %6d %10s %8s %8s %8s %8s %10s\n' "$3" $(( $(stat -c %s "$file") / 1048576 )) "$detect" "$decode" \
    "$whole" "$touch" "$ref" "$ratio"
done
echo "(MiB/s of input, best of three runs each. detect, decode and file: Orvane's detection, decoding and both"
echo " together, under Wine. touch: only filling fresh memory of the decoded text's size, the floor of any"
echo " decoder that makes the text in memory. iconv: glibc's iconv -f X -t UTF-8 of the same bytes, run"
echo " natively, writing to /dev/null through a small buffer.)"
