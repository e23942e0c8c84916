#!/usr/bin/env bash
# Detects and decodes large UTF-8, UTF-16 LE and Windows-1252 files, and files of every other
# single-byte code page that both the system and iconv know, with Orvane's code (under Wine) as
# opening a file does, beside glibc's iconv converting the same bytes to UTF-8 natively.
#   bench/encoding_bench.sh [MiB] [MiB of each other single-byte file]      (defaults 256 and 32)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
MIB=${1:-$(smoke_or 256 1)}
SBCS_MIB=${2:-$(smoke_or 32 1)}
bench_build encoding_bench
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/bench-data.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT
EXE="$ORVANE_BUILD/bench/encoding_bench.exe"
bench_wine "$EXE" make "$(windows_path "$DATA")" "$MIB"

# Best of three runs of iconv (one in the short form), in MiB/s.
iconv_speed() {   # iconv_speed FROM FILE
  local best=999999 t0 t1 ms size
  size=$(stat -c %s "$2")
  for _ in $(seq "$(smoke_or 3 1)"); do
    t0=$(date +%s%N)
    iconv -f "$1" -t UTF-8 "$2" >/dev/null
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    [ "$ms" -lt "$best" ] && best=$ms
  done
  [ "$best" -lt 1 ] && best=1
  echo $(( size * 1000 / 1048576 / best ))
}

slower=0 others=0 worst= worst_row=
row() {   # row FILE CODEPAGE ICONV-NAME [other]
  local file=$1 cp=$2 name=$3 detect decode whole ref run
  run=$(bench_wine "$EXE" run "$(windows_path "$file")" "$cp" | tr -d '\r')
  read -r _ detect _ decode _ whole <<<"$run"
  ref=$(iconv_speed "$name" "$file")
  ratio=$(awk -v a="$whole" -v b="$ref" 'BEGIN { printf "%.2f", a / b }')
  awk -v r="$ratio" 'BEGIN { exit !(r < 1) }' && slower=$((slower + 1))
  printf '%-18s %5d %6d %10s %8s %8s %8s %8s\n' "$name" "$cp" $(( $(stat -c %s "$file") / 1048576 )) "$detect" \
    "$decode" "$whole" "$ref" "$ratio"
  if [ -z "${4:-}" ]; then
    summary "read and decode $name, $MIB MiB" "$whole MiB/s" "iconv $ref MiB/s" "$ratio" ">=1.00"
    return
  fi
  # the other single-byte code pages make one row of the summary: the slowest against iconv
  others=$((others + 1))
  if [ -z "$worst" ] || awk -v r="$ratio" -v w="$worst" 'BEGIN { exit !(r < w) }'; then
    worst=$ratio worst_row=("$name" "$whole" "$ref")
  fi
}

printf '%-18s %5s %6s %10s %8s %8s %8s %8s\n' input cp MiB detect decode file iconv file/iconv
row "$DATA/utf-8.txt" 65001 UTF-8
row "$DATA/utf-16le.txt" 1200 UTF-16LE
row "$DATA/cp1252.txt" 1252 CP1252
# The other single-byte code pages of the encoding list, by their iconv names (the short form takes two:
# the whole list starts the program twice for each).
others_list="1256:CP1256 28596:ISO-8859-6 1257:CP1257 28594:ISO-8859-4 28603:ISO-8859-13 775:CP775 \
            1250:CP1250 28592:ISO-8859-2 852:CP852 10029:MAC-CENTRALEUROPE 1251:CP1251 28595:ISO-8859-5 \
            20866:KOI8-R 21866:KOI8-U 866:CP866 855:CP855 10007:MAC-CYRILLIC 1253:CP1253 28597:ISO-8859-7 \
            737:CP737 869:CP869 1255:CP1255 28598:ISO-8859-8 862:CP862 28593:ISO-8859-3 874:CP874 \
            1254:CP1254 28599:ISO-8859-9 857:CP857 1258:CP1258 28591:ISO-8859-1 28605:ISO-8859-15 850:CP850 \
            858:CP858 437:CP437 10000:MACINTOSH 20127:ASCII 720:CP720"
[ "$SMOKE" != 1 ] || others_list="1251:CP1251 437:CP437"
for spec in $others_list; do
  cp=${spec%%:*}; name=${spec#*:}
  file="$DATA/cp$cp.txt"
  if ! iconv -f "$name" -t UTF-8 </dev/null >/dev/null 2>&1; then
    printf '%-18s %5d   (iconv does not know it)\n' "$name" "$cp"; continue
  fi
  status=0
  said=$(bench_wine "$EXE" make-sbcs "$(windows_path "$file")" "$cp" "$SBCS_MIB") || status=$?
  if [ "$status" = 3 ]; then
    printf '%-18s %5d   (not a single-byte code page of this system)\n' "$name" "$cp"; continue
  fi
  [ "$status" = 0 ] || { echo "encoding_bench could not make the $name file (status $status)${said:+: $said}" >&2; exit 1; }
  if ! iconv -f "$name" -t UTF-8 "$file" >/dev/null 2>&1; then
    printf '%-18s %5d   (iconv refuses letters the system has)\n' "$name" "$cp"; rm -f "$file"; continue
  fi
  row "$file" "$cp" "$name" other
  rm -f "$file"
done
[ -z "$worst" ] || summary "read and decode: slowest of $others other single-byte (${worst_row[0]}), $SBCS_MIB MiB" \
  "${worst_row[1]} MiB/s" "iconv ${worst_row[2]} MiB/s" "$worst" ">=1.00"
echo "(MiB/s of input, best of three runs each. detect: Orvane's detection of the whole bytes in memory;"
echo " decode: its decoding of them in 1 MiB pieces into one reused buffer, as opening does; file: reading"
echo " the file, detection and decoding as opening does them (the encoding given where it is not the one"
echo " detected), under Wine. iconv: glibc's iconv -f X -t UTF-8 of the same file, run natively, writing"
echo " to /dev/null. Rows slower than iconv: $slower.)"
