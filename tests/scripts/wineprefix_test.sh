#!/usr/bin/env bash
# The Wine prefix of the set-up and the run scripts: a prefix the user made and names in WINEPREFIX is
# used as it is (never removed or replaced, its settings and its Wine server left alone), and the test
# run refuses it; a prefix the set-up made is made only where nothing stands, and is kept. The set-up
# runs for real on a dependency cache of its own whose libraries, references and template are all in
# place; the package tools and Wine's commands are stand-ins that note their calls.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/check.sh"

# The cache as a finished set-up leaves it: every library built, the template made.
source "$(dirname "$0")/script_sandbox.sh"
script_sandbox

# Stand-ins: every package is installed, npm installs at once, and Wine's commands, the display's and
# the build's only note that they were called.
mkdir -p "$work/bin"
installed_packages "$work/bin/dpkg-query"
for tool in npm apt-get wine wineboot wineserver xdpyinfo Xvfb cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\nexit 0\n' "$tool" "$calls" > "$work/bin/$tool"
done
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH" ORVANE_DEPS=$deps

# What a folder holds: each file's path and contents.
snapshot() { (cd "$1" && find . -print0 | sort -z | xargs -0 -I{} sh -c 'echo "{}"; [ -f "{}" ] && cat "{}"'); }

# A prefix the user made with wineboot: no ".ready", their own settings and a program of theirs.
user=$work/home/.wine
mkdir -p "$user/drive_c/Program Files/Mine"
echo '"Managed"="N"' > "$user/user.reg"
echo mine > "$user/drive_c/Program Files/Mine/mine.exe"
before=$(snapshot "$user")

# The set-up with WINEPREFIX naming it.
WINEPREFIX=$user bash "$ROOT/scripts/setup.sh" > "$work/setup.log" 2>&1
check "the set-up succeeds with the user's prefix" test $? -eq 0
check "the user's prefix is untouched by the set-up" test "$(snapshot "$user")" = "$before"
check "the set-up says it uses the prefix as it is" grep -q "not made by Orvane's set-up" "$work/setup.log"
check "no copy is left beside it" test -z "$(find "$work/home" -mindepth 1 -maxdepth 1 ! -name .wine)"

# The run scripts' Wine start and stop in it: no setting changed, its server neither kept nor ended.
: > "$calls"
( export WINEPREFIX=$user DISPLAY=:97 ORVANE_BUILD=$work/build
  source "$ROOT/scripts/env.sh"
  start_display_and_wine
  stop_display_and_wine
  trap - EXIT )
check "the user's prefix is untouched by the run" test "$(snapshot "$user")" = "$before"
check "its settings are not changed" bash -c "! grep -q '^wine reg' '$calls'"
check "its Wine server is neither kept nor ended" bash -c "! grep -q '^wineserver' '$calls'"

# The test run refuses it, before anything runs in it.
: > "$calls"
WINEPREFIX=$user ORVANE_BUILD=$work/build bash "$ROOT/scripts/test.sh" > "$work/test.log" 2>&1
check "the test run refuses the user's prefix" test $? -ne 0
check "the refusal names the prefix" grep -q "$user is not one" "$work/test.log"
check "nothing was built or run" test ! -s "$calls"
check "the user's prefix is untouched by the test run" test "$(snapshot "$user")" = "$before"

# The build's own prefix: made from the template where nothing stands, then kept as it is.
own=$work/build/wineprefix
WINEPREFIX=$own bash "$ROOT/scripts/setup.sh" > "$work/setup.log" 2>&1
check "the set-up makes the build's own prefix" test -f "$own/.ready" -a -f "$own/system.reg"
echo "a test's file" > "$own/drive_c/kept.txt"
WINEPREFIX=$own bash "$ROOT/scripts/setup.sh" > "$work/setup.log" 2>&1
check "a second set-up keeps it" test -f "$own/drive_c/kept.txt"
: > "$calls"
( export WINEPREFIX=$own DISPLAY=:97 ORVANE_BUILD=$work/build
  source "$ROOT/scripts/env.sh"
  start_display_and_wine
  stop_display_and_wine
  trap - EXIT )
check "its Wine server is kept for the run and ended after it" \
  bash -c "grep -q '^wineserver -p' '$calls' && grep -q '^wineserver -k' '$calls'"

# A build started before any set-up of this build folder gets its prefix from the template before
# Wine (test discovery) would make one of its own there; a prefix given in WINEPREFIX stays as it is.
( export ORVANE_BUILD=$work/early WINEPREFIX=$work/early/wineprefix
  source "$ROOT/scripts/env.sh"
  configure_and_build ON ) > "$work/build.log" 2>&1
check "a build makes the build's own prefix from the template" test -f "$work/early/wineprefix/.ready"
( export ORVANE_BUILD=$work/early WINEPREFIX=$user
  source "$ROOT/scripts/env.sh"
  configure_and_build ON ) > "$work/build.log" 2>&1
check "a build leaves the user's prefix as it is" test "$(snapshot "$user")" = "$before"

# A WINEPREFIX that is a relative path, a file, or a folder that holds files but no Wine prefix is
# refused at once with the reason, by the set-up and by the run scripts, and left as it is: Wine would
# fail on the file, and fill the folder with a prefix.
echo "a file of the user's" > "$work/afile"
mkdir -p "$work/papers/old"
echo "a letter" > "$work/papers/letter.txt"
echo "a list" > "$work/papers/old/list.txt"
papers=$(snapshot "$work/papers")
for refused in "rel/prefix|a relative path" "$work/afile|which is not a folder" \
               "$work/papers|a folder that holds files but no Wine prefix"; do
  prefix=${refused%%|*} reason=${refused#*|}
  : > "$calls"
  (cd "$work" && WINEPREFIX=$prefix bash "$ROOT/scripts/setup.sh") > "$work/setup.log" 2>&1
  check "the set-up refuses the prefix $prefix" test $? -ne 0
  check "the set-up says why: $reason" grep -qF "WINEPREFIX is $prefix, $reason" "$work/setup.log"
  (cd "$work" && WINEPREFIX=$prefix ORVANE_BUILD=$work/build bash "$ROOT/scripts/test.sh") > "$work/test.log" 2>&1
  check "the test run refuses the prefix $prefix" test $? -ne 0
  check "the test run says why: $reason" grep -qF "WINEPREFIX is $prefix, $reason" "$work/test.log"
  check "nothing was built or run in $prefix" test ! -s "$calls"
done
check "no relative prefix was made" test ! -e "$work/rel"
check "the user's file is untouched" test "$(cat "$work/afile")" = "a file of the user's"
check "the user's folder is untouched" test "$(snapshot "$work/papers")" = "$papers"

# An empty folder is Wine's to make its prefix in: used, nothing made in it by the scripts.
mkdir -p "$work/empty"
WINEPREFIX=$work/empty bash "$ROOT/scripts/setup.sh" > "$work/setup.log" 2>&1
check "the set-up takes an empty folder for Wine's prefix" test $? -eq 0
check "the set-up makes nothing in it" test -z "$(ls -A "$work/empty")"

exit $((failures > 0))
