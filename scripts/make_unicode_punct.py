#!/usr/bin/env python3
# Writes src/markdown/UnicodePunct.inc: the ranges of code points from 0x80 to 0xFFFF in Unicode's
# punctuation (P*) and symbol (S*) categories, for the emphasis rules of the Markdown renderer. Run
# once and committed, so that every build answers alike whatever its C runtime's iswpunct says.
#   python3 scripts/make_unicode_punct.py > src/markdown/UnicodePunct.inc
import unicodedata
ranges = []
for cp in range(0x80, 0x10000):
    if unicodedata.category(chr(cp))[0] in "PS":
        if ranges and ranges[-1][1] == cp - 1:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
print(f"// Made by scripts/make_unicode_punct.py from Unicode {unicodedata.unidata_version}; do not edit.")
line = ""
for lo, hi in ranges:
    item = f"{{0x{lo:04X}, 0x{hi:04X}}},"
    if len(line) + len(item) + 1 > 108:
        print(line.rstrip())
        line = ""
    line += item + " "
print(line.rstrip())
