#!/usr/bin/env bash
# Makes the ROT13 reference of the text tools' tests with tr on the build machine: every byte from 1
# to 255 but the line breaks, then ASCII and UTF-8 sentences; tr in the C locale turns only the ASCII
# letters.
#   make_rot13_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
python3 - "$out/rot13_input.txt" <<'PY'
import sys
data = bytes(b for b in range(1, 256) if b not in (10, 13)) + b"\n"
data += b"The quick brown fox jumps over the lazy dog. 0123456789 [Zz|Aa|Mm|Nn]\n"
data += "Gr\u00fc\u00dfe, na\u00efve caf\u00e9, \u03a9\u03bc\u03ad\u03b3\u03b1, \u65e5\u672c\u8a9e\n".encode("utf-8")
open(sys.argv[1], "wb").write(data)
PY
LC_ALL=C tr 'A-Za-z' 'N-ZA-Mn-za-m' <"$out/rot13_input.txt" >"$out/rot13_expected.txt"
