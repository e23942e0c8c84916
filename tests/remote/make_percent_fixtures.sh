#!/usr/bin/env bash
# Reference of the percent encoding: Python's urllib.parse.quote with the same characters kept, over byte
# strings made from a fixed seed. Each line of "cases": the input in hexadecimal ("-" when empty), a space,
# and the encoded text.
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
python3 - "$out/cases" <<'PY'
import random, sys, urllib.parse
rng = random.Random(77)
samples = [b"", b"/home/a b/%x", "Zürich/日本".encode(), bytes(range(256))]
for _ in range(400):
    n = rng.randrange(0, 48)
    if rng.random() < 0.5:
        samples.append(bytes(rng.randrange(256) for _ in range(n)))
    else:  # mostly printable, where the kept characters matter
        samples.append(bytes(rng.randrange(32, 127) for _ in range(n)))
with open(sys.argv[1], "w") as f:
    for s in samples:
        f.write((s.hex() or "-") + " " + urllib.parse.quote(s, safe="-._~/+,") + "\n")
PY
