#!/usr/bin/env bash
# Builds Orvane, starts it on the virtual display with a portable data folder in the build tree,
# waits for its window, saves a PNG screenshot of the display and stops the program.
#   bash scripts/screenshot.sh [light|dark|system] [simple|advanced|expert] [file.png]
# The theme and the start mode are written into the portable "Orvane.ini" beside the program.
#   bash scripts/screenshot.sh [light|dark] compare [file.png]
# takes the window of the compare view instead: two versions of a small source file side by side with
# their marks (tests/helpers/show_compare.cpp).
# With "question", "text", "form", "windows" or "print" in place of the mode it shows a question (a task
# dialog), the text viewer, a paged form with a field of every kind, the Windows dialog over a window of
# five documents or the Print Options form instead, from a small test program, and saves a picture of
# that dialog alone:
#   bash scripts/screenshot.sh [light|dark] [question|text|form|windows|print] [file.png]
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
if [ "${MODE,,}" = compare ]; then
  bash "$ROOT/scripts/setup.sh"
  start_display_and_wine
  shoot_helper show_compare "$(realpath -m "$OUT")" "${THEME,,}"
  exit 0
fi
DIALOG=
case "${MODE,,}" in
  "") MODE_NUMBER= ;;
  question|text|form|windows|print) DIALOG=${MODE,,} ;;
  simple) MODE_NUMBER=0 ;;
  advanced) MODE_NUMBER=1 ;;
  expert) MODE_NUMBER=2 ;;
  *) echo "unknown mode: $MODE (simple, advanced or expert)" >&2; exit 2 ;;
esac

bash "$ROOT/scripts/setup.sh"
if [ -n "$DIALOG" ]; then
  [ "$THEME_NAME" = System ] && { echo "a dialog is shown in light or dark only" >&2; exit 2; }
  start_display_and_wine
  shoot_helper show_dialog "$(realpath -m "$OUT")" "$DIALOG" "${THEME,,}"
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
