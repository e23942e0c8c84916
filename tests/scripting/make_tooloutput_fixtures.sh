#!/usr/bin/env bash
# Builds the reference decodings of tool output with Python's codecs: for each single-byte OEM code
# page whose bytes 0x80-0xFF are all defined, "oem<N>.txt" holds one case a line:
#   name <TAB> the chunks as hex, separated by "," <TAB> the expected UTF-8 as hex
# The expected text is the chunks joined and decoded by Python's UTF-8 decoder, each run of bytes it
# rejects decoded with the code page's codec instead, however the chunks fall.
#   make_tooloutput_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
python3 - "$out" <<'PY'
import random, sys

out = sys.argv[1]

def reference(data, codepage):
    text = data.decode('utf-8', 'surrogateescape')
    pieces, run = [], bytearray()
    for ch in text:
        if 0xDC80 <= ord(ch) <= 0xDCFF:
            run.append(ord(ch) - 0xDC00)
            continue
        if run:
            pieces.append(bytes(run).decode(codepage))
            run = bytearray()
        pieces.append(ch)
    if run:
        pieces.append(bytes(run).decode(codepage))
    return ''.join(pieces).encode('utf-8')

h = bytes.fromhex
cases = [
    ('plain text', [b'hello\r\n']),
    ('three-byte character split after two bytes', [h('41 E2 82'), h('AC 42')]),
    ('three-byte character split after one byte', [h('E2'), h('82 AC')]),
    ('four-byte character over three chunks', [h('F0 9F'), h('98'), h('80 0A')]),
    ('OEM bytes alone', [h('82 8A E9 FF')]),
    ('an OEM byte inside UTF-8', [h('C3 A9 20 82 20 C3 A9')]),
    ('OEM bytes inside UTF-8 over chunks', [h('C3 A9 82'), h('8A C3'), h('A9')]),
    ('a lead byte followed by ASCII', [h('E2 41')]),
    ('a lead byte whose next chunk is ASCII', [h('E2'), h('41')]),
    ('an unfinished two-byte tail at exit', [h('41 C3')]),
    ('an unfinished three-byte tail at exit', [h('E2 82')]),
    ('overlong forms and surrogates', [h('C0 AF ED A0 80 F4 90 80 80')]),
    ('empty chunks between the bytes', [b'', h('C3'), b'', h('A9')]),
]
rng = random.Random(95)
sample = bytearray()
for _ in range(400):
    if rng.random() < 0.6:
        sample += rng.choice(['naïve ', '€ ', '😀', 'Größe ', 'ok\n', 'ж']).encode('utf-8')
    else:
        sample += bytes(rng.randrange(0x80, 0x100) for _ in range(rng.randrange(1, 4)))
sample = bytes(sample)
for size in (1, 2, 3, 5, 4096):
    cases.append(('a mixed sample in chunks of %d' % size, [sample[i:i + size] for i in range(0, len(sample), size)]))
cases.append(('a mixed sample cut at random', []))
cut, chunks = 0, []
while cut < len(sample):
    step = rng.randrange(1, 9)
    chunks.append(sample[cut:cut + step])
    cut += step
cases[-1] = (cases[-1][0], chunks)

pages = [437, 720, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869]
for page in pages:
    codec = 'cp%d' % page
    try:
        bytes(range(0x80, 0x100)).decode(codec)
    except UnicodeDecodeError:
        continue
    with open('%s/oem%d.txt' % (out, page), 'w') as f:
        for name, chunks in cases:
            data = b''.join(chunks)
            f.write('%s\t%s\t%s\n' % (name, ','.join(c.hex() for c in chunks), reference(data, codec).hex()))
PY
ls "$out" | grep -q . || { echo "no reference made" >&2; exit 1; }
