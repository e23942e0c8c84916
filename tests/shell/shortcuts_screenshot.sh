#!/usr/bin/env bash
# Takes a picture of the Keyboard Shortcuts dialog under Wine on a virtual display, to look at its layout.
# Usage: tests/shell/shortcuts_screenshot.sh [out.png] [dark]
set -euo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
OUT=$(realpath -m "${1:-$ORVANE_BUILD/shortcuts-dialog.png}")
THEME=${2:-light}
start_display_and_wine
shoot_helper show_shortcuts "$OUT" "$THEME"
