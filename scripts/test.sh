#!/usr/bin/env bash
# Sets the machine up, builds Orvane with its tests and benchmark programs and runs every test under Wine,
# each benchmark's short form among them (the tests "bench.<name>", label "bench": CMakeLists.txt).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
# The tests write into the prefix they run in (files, registry keys, stored passwords): a prefix that the
# set-up did not make, the user's own, is not theirs to write into.
if ! wineprefix_ours; then
  if [ "$WINEPREFIX" = "$ORVANE_BUILD/wineprefix" ]; then
    how="remove it if nothing in it is yours, and the set-up makes the build's own there"
  else
    how="unset WINEPREFIX to use the build's own prefix ($ORVANE_BUILD/wineprefix), or name a folder that does not exist yet"
  fi
  echo "The tests write into the Wine prefix they run in, so they run only in one that Orvane's set-up" \
       "made, and $WINEPREFIX is not one: $how." >&2
  exit 1
fi
# The test servers (the language-server relay, the HTTP and AI stand-ins, the SSH servers and the agent
# relay) are started by the setup tests of their fixtures in sessions of their own, out of reach of a
# signal that ends ctest, and ctest stops them only when it runs on to its end. However the run ends (a
# time limit, Ctrl+C, a failure), the cleanup tests of every fixture run once more here, each of which
# stops only a server of its own that is still there.
TESTS_STARTED=
stop_test_servers() {
  [ -n "$TESTS_STARTED" ] || return 0
  TESTS_STARTED=
  local cleanups
  cleanups=$(cd "$ORVANE_BUILD" && ctest --show-only=json-v1 2>/dev/null | python3 -c '
import json, re, sys
names = [t["name"] for t in json.load(sys.stdin).get("tests", [])
         if any(p.get("name") == "FIXTURES_CLEANUP" for p in t.get("properties", []))]
print("|".join("^%s$" % n for n in names if re.fullmatch(r"[A-Za-z0-9_.-]+", n)))') || return 0
  [ -z "$cleanups" ] || (cd "$ORVANE_BUILD" && ctest -R "$cleanups" -FA '.*' --timeout 120 >/dev/null 2>&1) || true
}
# The tests' windows go to a virtual display of this run's own, not to the user's screen, where they would
# flash by and take the keyboard for half an hour: ORVANE_TEST_DISPLAY names another display for them (the
# user's own, to watch them).
if [ -n "${ORVANE_TEST_DISPLAY:-}" ]; then export DISPLAY=$ORVANE_TEST_DISPLAY; else unset DISPLAY; fi
start_display_and_wine
if [ -n "$XVFB_PID" ]; then
  echo "The tests' windows go to the virtual display $DISPLAY of this run (ORVANE_TEST_DISPLAY names another)."
else
  echo "The tests' windows go to the display $DISPLAY."
fi
trap 'stop_test_servers; stop_pdf_printer; stop_display_and_wine' EXIT
trap 'exit 130' INT TERM HUP   # the EXIT trap still stops the servers and the printer and removes its file in /etc
start_pdf_printer
configure_and_build ON
wine "$ORVANE_BUILD/tests/desktop_warmup.exe" >/dev/null 2>&1 </dev/null || true
cd "$ORVANE_BUILD"
status=0
rm -f Testing/Temporary/LastTestsFailed.log   # ctest leaves an old one when every test passes
TESTS_STARTED=1
ctest --output-on-failure -j"$JOBS" --timeout 600 "$@" || status=$?
[ "$status" = 0 ] || bash "$ROOT/scripts/failure_digest.sh" "$ORVANE_BUILD"
exit "$status"
