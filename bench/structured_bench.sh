#!/usr/bin/env bash
# Reading JSON into values and Format/Minify JSON and XML (under Wine) beside Python's json module and
# xmllint (natively) on the same generated one-line texts: arrays of small values, records, a large
# XML document and a million nested XML elements. Each row prints both times, their ratio and the
# memory each took as a multiple of the text. Target: no row slower than the reference (ratio at most
# 1.00), and memory at most a few times the text beside the output.
#   bench/structured_bench.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build structured_bench
with_time=yes
bench_tool xmllint libxml2-utils
bench_tool /usr/bin/time time || with_time=no
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/bench-structured.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT

# The short form: texts a thousandth of the size.
python3 - "$DATA" "$(smoke_or 1 1000)" <<'PY'
import json, sys
out, shrink = sys.argv[1], int(sys.argv[2])
def write(name, text):
    with open(f"{out}/{name}", "w", encoding="utf-8", newline="") as f:
        f.write(text)
write("digits.json", "[" + ",".join(str(i % 10) for i in range(4_000_000 // shrink)) + "]")
write("small.json", "[" + ",".join(["1", "\"ab\"", "true", "null", "{}", "[]", "-2.5"][i % 7] for i in range(2_000_000 // shrink)) + "]")
write("records.json", json.dumps([{"id": i, "name": f"item {i}", "tags": ["a", "b"], "on": i % 2 == 0} for i in range(700_000 // shrink)], separators=(",", ":")))
write("flat.xml", "<r>" + "".join(f"<item id='{i}'><name>n{i}</name><flag/></item>" for i in range(1_200_000 // shrink)) + "</r>")
write("nested.xml", "<a>" * (1_000_000 // shrink) + "</a>" * (1_000_000 // shrink))
PY

win() { windows_path "$1"; }
field() { awk -v k="$1" '$1 == k { print $2 }' <<< "$2"; }
# Best of three wall times of a native command (one in the short form), in seconds, and its peak resident
# memory in bytes (0 without GNU time).
native() {
  local best=999 t0 t1 s kb=0
  for _ in $(seq "$(smoke_or 3 1)"); do
    echo 0 >"$DATA/rss"
    t0=$(date +%s%N)
    if [ "$with_time" = yes ]; then /usr/bin/time -f %M -o "$DATA/rss" "$@" >/dev/null; else "$@" >/dev/null; fi
    t1=$(date +%s%N)
    s=$(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }')
    best=$(awk -v a="$best" -v b="$s" 'BEGIN { print (b < a) ? b : a }')
    kb=$(cat "$DATA/rss")
  done
  echo "$best $((kb * 1024))"
}

failed=0
printf '%-34s %9s %9s %9s %8s %7s %9s %9s\n' case MB ours_s ref_s ratio result ours_mem ref_mem
row() {   # row NAME OP FILE REFERENCE...
  local name=$1 op=$2 file=$3; shift 3
  local out bytes secs peak ref rsecs rpeak ratio verdict
  out=$(bench_wine "$ORVANE_BUILD/bench/structured_bench.exe" "$op" "$(win "$file")" | tr -d '\r')
  bytes=$(stat -c %s "$file")
  secs=$(field seconds "$out"); peak=$(field peak_bytes "$out")
  ref=$(native "$@"); rsecs=${ref% *}; rpeak=${ref#* }
  ratio=$(awk -v a="$secs" -v b="$rsecs" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.00 ? "ok" : "SLOWER") }')
  [ "$verdict" = ok ] || missed
  summary "$name" "$secs s" "$(basename "$1") $rsecs s" "$ratio" "<=1.00"
  printf '%-34s %9.1f %9.4f %9.4f %8s %7s %8.1fx %8.1fx\n' "$name" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" \
    "$secs" "$rsecs" "$ratio" "$verdict" "$(awk -v p="$peak" -v b="$bytes" 'BEGIN { print p / b }')" \
    "$(awk -v p="$rpeak" -v b="$bytes" 'BEGIN { print p / b }')"
}
py_load='import json,sys; json.load(open(sys.argv[1]))'
py_pretty='import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1])), indent=2))'
py_minify='import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1])), separators=(",", ":")))'
n() { smoke_or "$1" "$2"; }   # a count as the row's name gives it
row "read: $(n 4M 4k) digits"                parse       "$DATA/digits.json"  python3 -c "$py_load" "$DATA/digits.json"
row "read: $(n 2M 2k) small values"          parse       "$DATA/small.json"   python3 -c "$py_load" "$DATA/small.json"
row "read: $(n 700k 700) records"            parse       "$DATA/records.json" python3 -c "$py_load" "$DATA/records.json"
row "Format JSON: records"                   json-pretty "$DATA/records.json" python3 -c "$py_pretty" "$DATA/records.json"
row "Minify JSON: records"                   json-minify "$DATA/records.json" python3 -c "$py_minify" "$DATA/records.json"
row "Format XML: $(n 1.2M 1.2k) items"       xml-pretty  "$DATA/flat.xml"     xmllint --format "$DATA/flat.xml"
row "Minify XML: $(n 1.2M 1.2k) items"       xml-minify  "$DATA/flat.xml"     xmllint --noblanks "$DATA/flat.xml"
row "Minify XML: $(n 1M 1k) nested elements" xml-minify  "$DATA/nested.xml"   xmllint --huge --noblanks "$DATA/nested.xml"
echo "(ours: under Wine, in memory, best of three, memory = peak working set above the text read, as a"
echo " multiple of the text; reference: Python's json module and xmllint run natively on the file, best of"
echo " three, memory = peak resident set of the whole process as a multiple of the text)"
exit "$failed"
