#!/usr/bin/env bash
# Reading JSON into values and Format/Minify JSON and XML (under Wine) beside Python's json module and
# xmllint (natively) on the same generated one-line texts: arrays of small values, records, a large
# XML document and a million nested XML elements. Each row prints both times, their ratio and the
# memory each took as a multiple of the text. Target: no row slower than the reference (ratio at most
# 1.00), and memory at most a few times the text beside the output.
#   bench/structured_bench.sh
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
bash "$ROOT/scripts/setup.sh"
command -v xmllint >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libxml2-utils >/dev/null
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends time >/dev/null
configure_and_build ON --target structured_bench
start_display_and_wine
DATA=$(mktemp -d "$BUILD/bench-structured.XXXXXX")
trap 'rm -rf "$DATA"; stop_display_and_wine' EXIT

python3 - "$DATA" <<'PY'
import json, sys
out = sys.argv[1]
def write(name, text):
    with open(f"{out}/{name}", "w", encoding="utf-8", newline="") as f:
        f.write(text)
write("digits.json", "[" + ",".join(str(i % 10) for i in range(4_000_000)) + "]")
write("small.json", "[" + ",".join(["1", "\"ab\"", "true", "null", "{}", "[]", "-2.5"][i % 7] for i in range(2_000_000)) + "]")
write("records.json", json.dumps([{"id": i, "name": f"item {i}", "tags": ["a", "b"], "on": i % 2 == 0} for i in range(700_000)], separators=(",", ":")))
write("flat.xml", "<r>" + "".join(f"<item id='{i}'><name>n{i}</name><flag/></item>" for i in range(1_200_000)) + "</r>")
write("nested.xml", "<a>" * 1_000_000 + "</a>" * 1_000_000)
PY

win() { winepath -w "$1"; }
field() { awk -v k="$1" '$1 == k { print $2 }' <<< "$2"; }
# Best of three wall times of a native command, in seconds, and its peak resident memory in bytes.
native() {
  local best=999 t0 t1 s kb=0
  for _ in 1 2 3; do
    t0=$(date +%s%N); /usr/bin/time -f %M -o "$DATA/rss" "$@" >/dev/null; t1=$(date +%s%N)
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
  out=$(wine "$BUILD/bench/structured_bench.exe" "$op" "$(win "$file")" | tr -d '\r')
  bytes=$(stat -c %s "$file")
  secs=$(field seconds "$out"); peak=$(field peak_bytes "$out")
  ref=$(native "$@"); rsecs=${ref% *}; rpeak=${ref#* }
  ratio=$(awk -v a="$secs" -v b="$rsecs" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.00 ? "ok" : "SLOWER") }')
  [ "$verdict" = ok ] || failed=1
  printf '%-34s %9.1f %9.4f %9.4f %8s %7s %8.1fx %8.1fx\n' "$name" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" \
    "$secs" "$rsecs" "$ratio" "$verdict" "$(awk -v p="$peak" -v b="$bytes" 'BEGIN { print p / b }')" \
    "$(awk -v p="$rpeak" -v b="$bytes" 'BEGIN { print p / b }')"
}
py_load='import json,sys; json.load(open(sys.argv[1]))'
py_pretty='import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1])), indent=2))'
py_minify='import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1])), separators=(",", ":")))'
row "read: 4M digits"                parse       "$DATA/digits.json"  python3 -c "$py_load" "$DATA/digits.json"
row "read: 2M small values"          parse       "$DATA/small.json"   python3 -c "$py_load" "$DATA/small.json"
row "read: 700k records"             parse       "$DATA/records.json" python3 -c "$py_load" "$DATA/records.json"
row "Format JSON: records"           json-pretty "$DATA/records.json" python3 -c "$py_pretty" "$DATA/records.json"
row "Minify JSON: records"           json-minify "$DATA/records.json" python3 -c "$py_minify" "$DATA/records.json"
row "Format XML: 1.2M items"         xml-pretty  "$DATA/flat.xml"     xmllint --format "$DATA/flat.xml"
row "Minify XML: 1.2M items"         xml-minify  "$DATA/flat.xml"     xmllint --noblanks "$DATA/flat.xml"
row "Minify XML: 1M nested elements" xml-minify  "$DATA/nested.xml"   xmllint --huge --noblanks "$DATA/nested.xml"
echo "(ours: under Wine, in memory, best of three, memory = peak working set above the text read, as a"
echo " multiple of the text; reference: Python's json module and xmllint run natively on the file, best of"
echo " three, memory = peak resident set of the whole process as a multiple of the text)"
exit "$failed"
