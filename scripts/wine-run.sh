#!/usr/bin/env bash
# Runs a Windows program under the project's private Wine prefix (CMake's cross-compiling emulator).
DEPS=${ORVANE_DEPS:-/var/cache/orvane-deps}
export WINEPREFIX=${WINEPREFIX:-$DEPS/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# Without winemenubuilder: it would turn every shortcut the tests leave in Recent into a desktop entry.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

# A caller that writes the output into files itself and copes with failed starts (tests/support/
# run_cases.sh) has the program run straight.
if [ -n "${ORVANE_WINE_STRAIGHT:-}" ]; then
  exec wine "$@"
fi

# The program writes into files, not into the pipes of whoever runs this script: Wine starts some of
# its own services on demand, and a service started by the program inherits its output handles and
# lives on after it; with a pipe, the runner would wait for that service to end. The output is passed
# on as it comes.
#
# On a heavily loaded machine Wine now and then fails to start a program (it ends at once, having
# written nothing) or kills one from outside while it is ending, after its last line (status 128 +
# signal). Neither says anything about the program: the first is started once more, the second counts
# by what the test program printed. A program that failed or was killed in the middle of its work
# still fails.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  : >"$out"; : >"$err"
  wine "$@" </dev/null >"$out" 2>"$err" &
  pid=$!
  tail --pid=$pid -s 0.1 -f -n +1 "$out" &
  follow=$!
  wait $pid
  rc=$?
  wait $follow
  cat "$err" >&2
  [ "$rc" = 0 ] && exit 0
  if [ ! -s "$out" ] && [ $attempt = 1 ]; then
    echo "[wine-run] $1 ended (status $rc) before it wrote anything; starting it again" >&2
    continue
  fi
  [ "$rc" -gt 128 ] || exit "$rc"
  if grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
    echo "[wine-run] $1 was killed (status $rc) after every test had passed" >&2
    exit 0
  fi
  exit "$rc"
done
