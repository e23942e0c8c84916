#!/usr/bin/env bash
# The scripts' display set-up: a display that answers is used as it is; one that does not answer (a
# server that went away, DISPLAY still naming it) is replaced by a virtual display of our own.
set -uo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
source "$(dirname "$0")/check.sh"

# A display number with no server behind it.
dead=
for n in $(seq 160 199); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  dead=:$n
  break
done
[ -n "$dead" ] || { echo "no free display number"; exit 1; }

export DISPLAY=$dead
XVFB_PID=
start_display 2>/dev/null
check "start_display succeeds" test $? -eq 0
check "a display that does not answer is replaced" test "$DISPLAY" != "$dead"
check "a virtual display of our own was started" test -n "$XVFB_PID"
check "the new display answers" display_answers "$DISPLAY"
ours=$DISPLAY
own_pid=$XVFB_PID

# The display that answers now is kept, and no second server is started.
XVFB_PID=
start_display
check "an answering display is kept" test "$DISPLAY" = "$ours"
check "no server is started for it" test -z "$XVFB_PID"

kill "$own_pid" 2>/dev/null
wait "$own_pid" 2>/dev/null
exit $((failures > 0))
