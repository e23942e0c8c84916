#!/usr/bin/env bash
# Takes a picture of the Keyboard Shortcuts dialog under Wine on a virtual display, to look at its layout.
# Usage: tests/shell/shortcuts_screenshot.sh [out.png] [dark]
set -euo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
OUT=$(realpath -m "${1:-$BUILD/shortcuts-dialog.png}")
THEME=${2:-light}
start_display_and_wine
TMP=$(mktemp -d)
configure_and_build ON --target show_shortcuts >"$TMP/build.log" 2>&1 || { cat "$TMP/build.log" >&2; exit 1; }
win() { echo "Z:${1//\//\\}"; }
wine "$BUILD/tests/show_shortcuts.exe" "$(win "$TMP/ready")" "$(win "$TMP/done")" "$THEME" >/dev/null 2>&1 </dev/null &
PID=$!
for _ in $(seq 300); do [ -s "$TMP/ready" ] && break; sleep 0.1; done
[ -s "$TMP/ready" ] || { echo "the dialog did not appear" >&2; kill "$PID" 2>/dev/null; exit 1; }
read -r X Y W H < "$TMP/ready"
import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$OUT"
touch "$TMP/done"
wait "$PID" || true
rm -rf "$TMP"
echo "$OUT"
