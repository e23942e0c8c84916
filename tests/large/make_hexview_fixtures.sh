#!/usr/bin/env bash
# Builds the reference fixtures of the hex view tests on the build machine: a binary sample holding
# every byte value, text and NULs ("sample.bin"), xxd's upper-case dump of it one byte a group
# ("sample.xxd") and xxd's plain hex of it, one byte a line joined by spaces ("sample.hex").
#   make_hexview_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
python3 - "$out/sample.bin" <<'PY'
import sys
data = bytes(range(256)) + b"Hex view sample.\x00\x00\r\n" + bytes((i * 37 + 11) % 256 for i in range(61))
open(sys.argv[1], "wb").write(data)
PY
xxd -u -g1 "$out/sample.bin" > "$out/sample.xxd"
xxd -p -u -c1 "$out/sample.bin" | paste -sd' ' > "$out/sample.hex"
