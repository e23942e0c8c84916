#!/usr/bin/env bash
# Folder trees for the project walk, made with the build machine's tools:
#   loop/top/a.txt, loop/top/inner/x.txt and loop/top/inner/back -> .. (a folder link back to a parent,
#   followed like any folder by the program)
#   big/f0 ... big/f20 with 1,000 empty files each, 0.txt ... 999.txt (more than the 20,000 paths a
#   project list takes; made here, as 21,000 files made through Wine take many seconds)
#   make_projects_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out/loop" "$out/big"
mkdir -p "$out/loop/top/inner"
printf 'a\n' >"$out/loop/top/a.txt"
printf 'x\n' >"$out/loop/top/inner/x.txt"
ln -s .. "$out/loop/top/inner/back"
for f in $(seq 0 20); do
  mkdir -p "$out/big/f$f"
  (cd "$out/big/f$f" && touch $(seq -f '%g.txt' 0 999))
done
