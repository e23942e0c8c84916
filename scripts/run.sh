#!/usr/bin/env bash
# Sets the machine up, builds Orvane and starts it under Wine with a portable data folder in the build tree.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
configure_and_build ON --target Orvane
# A file "portable" beside the program makes its folder the data folder.
touch "$BUILD/bin/portable"
start_display_and_wine
if [ -n "$XVFB_PID" ]; then echo "Orvane runs on the virtual display $DISPLAY"; fi
wine "$BUILD/bin/Orvane.exe" "$@"
