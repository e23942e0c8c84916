#!/usr/bin/env bash
# Ctrl+C in the editor's run: it ends the editor at once, says so and ends the run. The run script runs for
# real in a copy of the checkout's scripts, on a finished dependency cache; the tools it starts (the build,
# Wine, the display's) are stand-ins that note their calls, and the editor's runs until it is ended.
set -uo pipefail
source "$(dirname "$0")/check.sh"
source "$(dirname "$0")/script_sandbox.sh"
script_sandbox scripts

# Stand-ins (script_sandbox.sh): no window manager runs on the virtual display; the editor runs until it
# is ended.
run_stand_ins editor-waits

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
