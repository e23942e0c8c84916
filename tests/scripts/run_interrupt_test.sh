#!/usr/bin/env bash
# Ctrl+C in the editor's run: it ends the editor at once, says so and ends the run. The run script runs for
# real in a copy of the checkout's scripts, on a finished dependency cache; the tools it starts (the build,
# Wine, the display's) are stand-ins that note their calls, and the editor's runs until it is ended.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo"
cp -a "$ROOT/scripts" "$repo/"
deps=$work/deps
calls=$work/calls
: > "$calls"
source "$ROOT/tests/scripts/finished_cache.sh"
finished_cache "$deps"

# Stand-ins. Each notes its call with the display it was given and the folder it ran in. The build makes
# its folder's "bin"; the virtual display says it is display 55 and lives until it is ended, and no window
# manager runs there; the editor runs until it is ended.
mkdir -p "$work/bin"
installed_packages "$work/bin/dpkg-query"
for tool in npm apt-get wine wineboot wineserver xdpyinfo cmake ctest; do
  cat > "$work/bin/$tool" <<STAND
#!/bin/sh
echo "$tool \$* DISPLAY=\${DISPLAY:-} PWD=\$PWD" >> "$calls"
if [ "$tool" = cmake ] && [ "\$1" = -S ]; then mkdir -p "\$4/bin"; fi
if [ "$tool" = wine ] && [ "\${1##*/}" = Orvane.exe ]; then exec sleep 301; fi
exit 0
STAND
done
cat > "$work/bin/Xvfb" <<STAND
#!/bin/sh
echo "Xvfb \$*" >> "$calls"
echo 55 >&3
exec sleep 300
STAND
cat > "$work/bin/xprop" <<STAND
#!/bin/sh
echo "_NET_SUPPORTING_WM_CHECK:  not found."
STAND
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH" ORVANE_DEPS=$deps JOBS=2
unset ORVANE_BUILD WINEPREFIX ORVANE_TEST_DISPLAY

# The run is started as a job of its own, so that it takes Ctrl+C as it does in a terminal.
: > "$calls"
set -m
env -u DISPLAY bash "$repo/scripts/run.sh" > "$work/run.log" 2>&1 &
run=$!
set +m
editor=
for _ in $(seq 600); do editor=$(pgrep -P "$run" -fx "sleep 301") && break; sleep 0.1; done
check "the editor runs until it is ended" test -n "$editor"
kill -INT "$run"
for _ in $(seq 600); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
check "Ctrl+C ends the run" bash -c "! kill -0 $run 2>/dev/null"
check "and the editor with it" bash -c "! kill -0 '${editor:-0}' 2>/dev/null"
kill "$run" "${editor:-}" 2>/dev/null
wait "$run"
check "the run says it ends the editor" grep -q "^Ending Orvane.$" "$work/run.log"
check "and that it has closed" grep -q "^Orvane has closed (status " "$work/run.log"

exit $((failures > 0))
