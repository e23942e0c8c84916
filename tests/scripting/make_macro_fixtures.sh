#!/usr/bin/env bash
# The reference of the macro tests: a generated file of a few thousand lines and what sed makes of it
# when every line gets "# " in front, which a recorded macro played until the end must match.
#   make_macro_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
awk 'BEGIN { for (i = 1; i <= 3000; i++) { s = ""; for (j = 0; j < i % 17; j++) s = s "w" j " "; print "line " i ": " s } }' \
  >"$out/lines.txt"
sed 's/^/# /' "$out/lines.txt" >"$out/prefixed.txt"
