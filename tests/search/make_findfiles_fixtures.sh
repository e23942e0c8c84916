#!/usr/bin/env bash
# Builds the reference of the Find in Files tests with the build machine's own tools:
#  - tree/: a small folder tree of text files in UTF-8, UTF-16 LE with a mark and Windows-1252, a
#    binary file and a sparse file above 256 MiB (big.dat), with no dot-names;
#  - counts.txt: "needle" counted by `rg -F --count-matches -uu` over the tree (big.dat left out),
#    case-sensitive on the first line and ignoring case on the second;
#  - replaced/: each text file of the tree with "needle" replaced by "pin-é" by `sed`, the UTF-16 and
#    Windows-1252 files converted to UTF-8 and back by `iconv` around it.
#   make_findfiles_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/tree/sub/deeper" "$out/replaced/sub/deeper"
tree=$out/tree

printf 'a needle here\r\nno match\r\nneedle, needle and Needle\r\n' > "$tree/crlf.txt"
printf 'première needle\nthe NEEDLE is café\nneedleneedle\n' > "$tree/sub/utf8.txt"
printf 'needle at the end without a line break: needle' > "$tree/sub/deeper/last.txt"
printf 'needle in UTF-16 \xe2\x98\x83\r\nand another needle\r\n' | iconv -f UTF-8 -t UTF-16LE > "$tree/utf16.body"
{ printf '\xff\xfe'; cat "$tree/utf16.body"; } > "$tree/utf16.txt"
rm "$tree/utf16.body"
printf 'caf\xe9 needle\nna\xefve Needle needle\n' > "$tree/cp1252.txt"
printf '\x00\x00\x00\x01needle\x00\x02needle\x00' > "$tree/binary.bin"
truncate -s 300M "$tree/big.dat"

count() {
  { rg -F --count-matches -uu -g '!big.dat' "$@" needle "$tree" || true; } | awk -F: '{ s += $NF } END { print s + 0 }'
}
{ count; count -i; } > "$out/counts.txt"

edit() { sed 's/needle/pin-é/g'; }
for f in crlf.txt sub/utf8.txt sub/deeper/last.txt; do edit < "$tree/$f" > "$out/replaced/$f"; done
{ printf '\xff\xfe'; tail -c +3 "$tree/utf16.txt" | iconv -f UTF-16LE -t UTF-8 | edit | iconv -f UTF-8 -t UTF-16LE; } \
  > "$out/replaced/utf16.txt"
iconv -f CP1252 -t UTF-8 < "$tree/cp1252.txt" | edit | iconv -f UTF-8 -t CP1252 > "$out/replaced/cp1252.txt"
