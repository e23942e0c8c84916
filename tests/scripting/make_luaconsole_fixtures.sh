#!/usr/bin/env bash
# Builds the reference fixtures of the Lua console tests with Debian's Lua 5.4:
#  - lines.txt: the console lines, a copy of fixtures/console_values.txt;
#  - values.txt: what print shows for each line of fixtures/console_values.txt, one output line each
#    (the NaN sign left to the C library: Debian's prints "-nan", the program's "nan");
#  - startup.luac: fixtures/startup_source.lua precompiled by luac5.4, which the program must refuse to run.
#   make_luaconsole_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
rm -rf "$out"
mkdir -p "$out"
while IFS= read -r line; do
  lua5.4 -e "print($line)" | sed 's/-nan/nan/g'
done < "$here/fixtures/console_values.txt" > "$out/values.txt"
cp "$here/fixtures/console_values.txt" "$out/lines.txt"
luac5.4 -o "$out/startup.luac" "$here/fixtures/startup_source.lua"
