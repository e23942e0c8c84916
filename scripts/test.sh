#!/usr/bin/env bash
# Sets the machine up, builds Orvane with its tests and benchmark programs and runs every test under Wine,
# each benchmark's short form among them (the tests "bench.<name>", label "bench": CMakeLists.txt).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
# The tests write into the prefix they run in (files, registry keys, stored passwords): a prefix that the
# set-up did not make, the user's own, is not theirs to write into.
if ! wineprefix_ours; then
  if [ "$WINEPREFIX" = "$BUILD/wineprefix" ]; then
    how="remove it if nothing in it is yours, and the set-up makes the build's own there"
  else
    how="unset WINEPREFIX to use the build's own prefix ($BUILD/wineprefix), or name a folder that does not exist yet"
  fi
  echo "The tests write into the Wine prefix they run in, so they run only in one that Orvane's set-up" \
       "made, and $WINEPREFIX is not one: $how." >&2
  exit 1
fi
start_display_and_wine
trap 'stop_pdf_printer; stop_display_and_wine' EXIT
trap 'exit 130' INT TERM   # the EXIT trap still stops the printer and removes its file in /etc
start_pdf_printer
configure_and_build ON
wine "$BUILD/tests/desktop_warmup.exe" >/dev/null 2>&1 </dev/null || true
cd "$BUILD"
status=0
rm -f Testing/Temporary/LastTestsFailed.log   # ctest leaves an old one when every test passes
ctest --output-on-failure -j"$JOBS" --timeout 600 "$@" || status=$?
[ "$status" = 0 ] || bash "$ROOT/scripts/failure_digest.sh" "$BUILD"
exit "$status"
