#!/usr/bin/env bash
# Folders with links, made with the build machine's tools for the tests of saving through links,
# finding a file's document however its path is spelled, and keeping a server inside its folder
# (Wine shows a Unix symbolic link as a file or folder link, and gives long names a short 8.3 name).
# One folder per name that a test source asks for with testsupport::LinkFolder(L"name"), made anew
# for every run, as the tests write into them:
#   NAME/proj/flink.txt -> ../outside/flink.txt      a file link
#   NAME/proj/out -> ../elsewhere                    a folder link that leads out of proj
#   NAME/proj/alias -> sub                           a folder link that stays inside proj
#   NAME/proj/gone.txt -> ../nothing-here.txt        a link whose target is gone
#   NAME/planted/notes.txt.bak -> ../elsewhere/victim.txt   a backup copy's name planted as a link
#   NAME/journal/saving/0000abcd-0000000a.txt -> ../outside-note.txt   a journal note that is a link
#   NAME/journal/docs/doc6.txt.orvane-tmp -> ../victim.txt   a left temporary file's name as a link
#   NAME/data/backup -> ../letters                   a data folder whose backup folder is a link
#   NAME/linked -> real                              a data folder that is a link, with real/backup
#   NAME/proj/sub/inner.txt, NAME/proj/longfoldername/module.py, NAME/elsewhere/victim.txt,
#   NAME/planted/notes.txt, NAME/journal/docs/doc6.txt, NAME/journal/victim.txt,
#   NAME/journal/outside-note.txt (empty), NAME/letters/letter.txt, NAME/letters/list.txt,
#   NAME/real/backup/letter.txt, NAME/real/backup/list.txt
#   make_link_folders.sh OUTDIR TESTS_SOURCE_DIR
set -euo pipefail
out=$1
src=$2
rm -rf "$out"
mkdir -p "$out"
names=$(grep -rhoE 'LinkFolder\(L"[A-Za-z0-9_]+"\)' "$src" --include='*.cpp' --include='*.h' |
          sed -E 's/.*L"([A-Za-z0-9_]+)".*/\1/' | sort -u)
for name in $names; do
  d="$out/$name"
  mkdir -p "$d/proj/sub" "$d/proj/longfoldername" "$d/outside" "$d/elsewhere" "$d/planted" "$d/journal/saving" \
           "$d/journal/docs" "$d/data" "$d/letters" "$d/real/backup"
  printf 'old text\n' >"$d/outside/flink.txt"
  printf 'inner\n' >"$d/proj/sub/inner.txt"
  printf 'x = 1\n' >"$d/proj/longfoldername/module.py"
  printf 'victim\n' >"$d/elsewhere/victim.txt"
  printf 'old notes\n' >"$d/planted/notes.txt"
  ln -s ../outside/flink.txt "$d/proj/flink.txt"
  ln -s ../elsewhere "$d/proj/out"
  ln -s sub "$d/proj/alias"
  ln -s ../nothing-here.txt "$d/proj/gone.txt"
  ln -s ../elsewhere/victim.txt "$d/planted/notes.txt.bak"
  printf 'old text\n' >"$d/journal/docs/doc6.txt"
  printf 'victim\n' >"$d/journal/victim.txt"
  : >"$d/journal/outside-note.txt"
  ln -s ../outside-note.txt "$d/journal/saving/0000abcd-0000000a.txt"
  ln -s ../victim.txt "$d/journal/docs/doc6.txt.orvane-tmp"
  for letters in "$d/letters" "$d/real/backup"; do
    printf 'Dear Ann,\r\n' >"$letters/letter.txt"
    printf 'milk\r\nbread\r\n' >"$letters/list.txt"
  done
  ln -s ../letters "$d/data/backup"
  ln -s real "$d/linked"
done
