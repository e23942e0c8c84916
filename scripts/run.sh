#!/usr/bin/env bash
# Sets the machine up, builds Orvane and starts it under Wine with a portable data folder in the build tree.
# It says where the editor runs and where its data are, and holds the terminal until the editor closes.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
configure_and_build ON --target Orvane
# A file "portable" beside the program makes its folder the data folder.
touch "$ORVANE_BUILD/bin/portable"
start_display_and_wine

if [ -n "$XVFB_PID" ]; then
  echo "Orvane runs on the virtual display $DISPLAY, which no screen shows: set DISPLAY to a display of" \
       "yours to see it there."
elif [ "$WINDOW_MANAGER" = yes ]; then
  echo "Orvane runs on the display $DISPLAY, in a window of its window manager."
elif wineprefix_ours; then
  echo "Orvane runs on the display $DISPLAY, where no window manager runs: Wine draws the window's title" \
       "bar and borders itself, which move, size and close it."
else
  echo "Orvane runs on the display $DISPLAY, where no window manager runs; the Wine prefix $WINEPREFIX is" \
       "yours and its settings are left as they are, so the window may have no title bar there."
fi
echo "Its settings, session and backups are kept in $ORVANE_BUILD/bin (a portable copy), and its Wine" \
     "prefix is $WINEPREFIX."
echo "This terminal is held until Orvane closes: close its window to end it. Ctrl+C here ends it at once, as" \
     "a crash would (the backups of unsaved text it made on its timer come back at its next start)."

# Wine is started in the background, so that this script takes Ctrl+C itself (a program a script starts
# in the background ignores it) and ends the editor's process.
wine "$ORVANE_BUILD/bin/Orvane.exe" "$@" &
editor=$!
trap 'echo; echo "Ending Orvane."; kill "$editor" 2>/dev/null || true' INT
status=0
while :; do
  wait "$editor" && status=0 || status=$?
  # A wait cut short by Ctrl+C returns while the editor still runs.
  kill -0 "$editor" 2>/dev/null || break
done
trap - INT
echo "Orvane has closed (status $status)."
exit "$status"
