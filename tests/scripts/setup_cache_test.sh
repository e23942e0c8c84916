#!/usr/bin/env bash
# The set-up in a folder the user names in ORVANE_DEPS changes only what it made and marked: a folder of
# the cache's names that the user made (the Wine prefix template without ".ready", a source package's
# folder without ".unpacked", an npm reference's folder without ".done") is refused with its name and
# comes out untouched, the user's ".setup.lock" and "wineboot.log" keep their bytes, and a folder that
# the set-up itself left unfinished (its own mark in it) is built again. A relative ORVANE_DEPS is
# refused at once. The set-up runs for real on a dependency cache of its own; the package tools and
# Wine's commands are stand-ins that note their calls.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
calls=$work/calls
: > "$calls"

# Stand-ins: every package is installed, the archive lists one version of each source package, and
# the package tools, npm and Wine's commands only note that they were called (wineboot makes a prefix's
# registry file, as the real one does).
source "$ROOT/tests/scripts/finished_cache.sh"
mkdir -p "$work/bin"
installed_packages "$work/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-cache $*" >> "%s"\necho "Version: 1.0-1"\n' "$calls" > "$work/bin/apt-cache"
for tool in npm apt-get wineserver; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\nexit 0\n' "$tool" "$calls" > "$work/bin/$tool"
done
printf '#!/bin/sh\necho "wineboot $*" >> "%s"\necho made > "$WINEPREFIX/system.reg"\n' "$calls" > "$work/bin/wineboot"
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH"
unset WINEPREFIX

# A cache as a finished set-up leaves it (every library built, the references installed, the template
# made), with the user's own lock and log files beside.
mapfile -t refs < <(npm_references)
users_cache() {   # users_cache DIR
  finished_cache "$1"
  echo "the user's lock notes" > "$1/.setup.lock"
  echo "the user's log" > "$1/wineboot.log"
}

# The user's own folder: files of theirs, and one in a folder of theirs.
users_folder() {   # users_folder DIR
  mkdir -p "$1/mine"
  echo "a letter" > "$1/letter.txt"
  echo "a list" > "$1/mine/list.txt"
}

# What a folder holds: each file's path and contents.
snapshot() { (cd "$1" && find . -print0 | sort -z | xargs -0 -I{} sh -c 'echo "{}"; [ -f "{}" ] && cat "{}"'); }

setup() {   # setup DEPS LOG: the set-up on that cache; its status
  ORVANE_DEPS=$1 bash "$ROOT/scripts/setup.sh" > "$2" 2>&1
}

# A finished cache: the set-up finds everything in place and leaves the user's files as they are.
deps=$work/finished
users_cache "$deps"
: > "$calls"
setup "$deps" "$work/finished.log"
check "the set-up succeeds on a finished cache" test $? -eq 0
check "with every package installed, apt is left alone" bash -c "! grep -q '^apt-get' '$calls'"
check "the user's lock file keeps its bytes" test "$(cat "$deps/.setup.lock")" = "the user's lock notes"
check "the user's wineboot.log keeps its bytes" test "$(cat "$deps/wineboot.log")" = "the user's log"

# Each folder of the cache's names made by the user, in a cache where all else is in place.
pcre2_src=src/pcre2-1.0-1
for name in wineprefix-template "npm/${refs[0]%@*}-${refs[0]##*@}" "$pcre2_src"; do
  deps=$work/case-${name//\//-}
  users_cache "$deps"
  rm -rf "${deps:?}/$name"
  users_folder "$deps/$name"
  if [ "$name" = "$pcre2_src" ]; then
    # The library is not built: the set-up fetches its source package into that folder.
    rm -f "$deps/pcre2-1/.done"
  fi
  before=$(snapshot "$deps/$name")
  : > "$calls"
  setup "$deps" "$work/case.log"
  status=$?
  check "$name of the user's: the set-up stops" test $status -ne 0
  check "$name of the user's: the refusal names it" grep -qF "$deps/$name is not a folder of Orvane's set-up" "$work/case.log"
  check "$name of the user's: it is untouched" test "$(snapshot "$deps/$name")" = "$before"
  check "$name of the user's: the user's log keeps its bytes" test "$(cat "$deps/wineboot.log")" = "the user's log"
  check "$name of the user's: nothing was installed into it" bash -c "! grep -q '^\(npm\|wineboot\|apt-get source\)' '$calls'"
done

# A template that the set-up left unfinished (its mark in it) is made again.
deps=$work/unfinished
users_cache "$deps"
rm -f "$deps/wineprefix-template/.ready"
touch "$deps/wineprefix-template/.orvane-setup-unfinished" "$deps/wineprefix-template/half-made"
setup "$deps" "$work/unfinished.log"
check "an unfinished template of the set-up's: the set-up succeeds" test $? -eq 0
check "an unfinished template of the set-up's: it is made again" \
  test -f "$deps/wineprefix-template/.ready" -a ! -e "$deps/wineprefix-template/half-made" \
       -a ! -e "$deps/wineprefix-template/.orvane-setup-unfinished" -a ! -e "$deps/wineprefix-template/wineboot.log"
check "an unfinished template of the set-up's: the user's log keeps its bytes" \
  test "$(cat "$deps/wineboot.log")" = "the user's log"

# A relative ORVANE_DEPS is refused at once, with the reason, and nothing is made.
mkdir -p "$work/here"
(cd "$work/here" && ORVANE_DEPS=deps bash "$ROOT/scripts/setup.sh") > "$work/relative.log" 2>&1
check "a relative ORVANE_DEPS is refused" test $? -ne 0
check "the refusal says why" grep -q "ORVANE_DEPS is deps, a relative path" "$work/relative.log"
check "nothing is made for it" test -z "$(ls -A "$work/here")"

exit $((failures > 0))
