#!/usr/bin/env bash
# Builds Orvane, starts it on the virtual display with a portable data folder in the build tree,
# waits for its window, saves a PNG screenshot of the display and stops the program.
#   bash scripts/screenshot.sh [light|dark|system] [simple|advanced|expert] [file.png]
# The theme and the start mode are written into the portable "Orvane.ini" beside the program.
# With "question" or "text" in place of the mode it shows a question (a task dialog) or the text
# viewer instead, from a small test program, and saves a picture of that dialog alone:
#   bash scripts/screenshot.sh [light|dark] [question|text] [file.png]
set -euo pipefail
source "$(dirname "$0")/env.sh"
THEME=${1:-light}
MODE=${2:-}
OUT=${3:-$BUILD/screenshot-$THEME${MODE:+-$MODE}.png}

case "${THEME,,}" in
  light) THEME_NAME=Light ;;
  dark) THEME_NAME=Dark ;;
  system) THEME_NAME=System ;;
  *) echo "unknown theme: $THEME (light, dark or system)" >&2; exit 2 ;;
esac
DIALOG=
case "${MODE,,}" in
  "") MODE_NUMBER= ;;
  question|text) DIALOG=${MODE,,} ;;
  simple) MODE_NUMBER=0 ;;
  advanced) MODE_NUMBER=1 ;;
  expert) MODE_NUMBER=2 ;;
  *) echo "unknown mode: $MODE (simple, advanced or expert)" >&2; exit 2 ;;
esac

bash "$ROOT/scripts/setup.sh"
if [ -n "$DIALOG" ]; then
  [ "$THEME_NAME" = System ] && { echo "a dialog is shown in light or dark only" >&2; exit 2; }
  configure_and_build ON --target show_dialog
  start_display_and_wine
  TMP=$(mktemp -d)
  win() { echo "Z:${1//\//\\}"; }
  wine "$BUILD/tests/show_dialog.exe" "$DIALOG" "$(win "$TMP/ready")" "$(win "$TMP/done")" "${THEME,,}" \
    >/dev/null 2>&1 </dev/null &
  PID=$!
  for _ in $(seq 300); do [ -s "$TMP/ready" ] && break; sleep 0.1; done
  [ -s "$TMP/ready" ] || { echo "the dialog did not appear" >&2; kill "$PID" 2>/dev/null; rm -rf "$TMP"; exit 1; }
  read -r X Y W H < "$TMP/ready"
  import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$OUT"
  touch "$TMP/done"
  wait "$PID" || true
  rm -rf "$TMP"
  echo "$OUT"
  exit 0
fi
configure_and_build ON --target Orvane
BIN=$BUILD/bin
{
  echo "[General]"
  echo "Theme=$THEME_NAME"
  if [ -n "$MODE_NUMBER" ]; then
    echo "[Windows]"
    echo "StartupMode=$MODE_NUMBER"
  fi
} > "$BIN/Orvane.ini"

start_display_and_wine
wine "$BIN/Orvane.exe" >/dev/null 2>&1 &
PID=$!
found=
for _ in $(seq 150); do
  if xwininfo -root -tree 2>/dev/null | grep -q ' - Orvane"'; then found=1; break; fi
  if ! kill -0 "$PID" 2>/dev/null; then break; fi
  sleep 0.2
done
if [ -z "$found" ]; then
  echo "Orvane's window did not appear" >&2
  kill "$PID" 2>/dev/null || true
  exit 1
fi
sleep 1.5   # let it paint
import -window root "$OUT"
kill "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
echo "$OUT"
