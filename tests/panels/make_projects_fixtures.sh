#!/usr/bin/env bash
# A folder tree for the project walk with a folder link back to a parent, made with the build
# machine's ln (the link is followed like any folder by the program):
#   loop/top/a.txt, loop/top/inner/x.txt and loop/top/inner/back -> ..
#   make_projects_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out/loop"
mkdir -p "$out/loop/top/inner"
printf 'a\n' >"$out/loop/top/a.txt"
printf 'x\n' >"$out/loop/top/inner/x.txt"
ln -s .. "$out/loop/top/inner/back"
