#!/usr/bin/env bash
# Takes a picture of the compare view (two versions of a small source file side by side, with their
# marks and filler lines) under Wine on a virtual display, to look at it.
# Usage: tests/text/compare_screenshot.sh [out.png] [light|dark]
set -euo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
THEME=${2:-light}
OUT=$(realpath -m "${1:-$BUILD/compare-view-$THEME.png}")
start_display_and_wine
TMP=$(mktemp -d)
configure_and_build ON --target show_compare >"$TMP/build.log" 2>&1 || { cat "$TMP/build.log" >&2; exit 1; }
win() { echo "Z:${1//\//\\}"; }
wine "$BUILD/tests/show_compare.exe" "$(win "$TMP")" "$(win "$TMP/ready")" "$(win "$TMP/done")" "$THEME" \
  >/dev/null 2>&1 </dev/null &
PID=$!
for _ in $(seq 300); do [ -s "$TMP/ready" ] && break; sleep 0.1; done
[ -s "$TMP/ready" ] || { echo "the window did not appear" >&2; kill "$PID" 2>/dev/null; exit 1; }
read -r X Y W H < "$TMP/ready"
import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$OUT"
touch "$TMP/done"
wait "$PID" || true
rm -rf "$TMP"
echo "$OUT"
