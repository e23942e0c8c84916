#!/usr/bin/env bash
# scripts/test.sh ended by a signal while its tests run (a time limit's SIGTERM, or Ctrl+C's SIGINT, to
# the whole run) stops the test servers that the fixtures started, as a run that goes on to its end
# does. The run is real down to ctest and a real test server (the HTTP client's, started and stopped by
# its own fixture); the set-up's cache and the tools before ctest (the build, Wine, the display, the
# print server) are stand-ins.
set -uo pipefail
set -m   # each run in a process group of its own, to be signalled whole
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/check.sh"

work=$(mktemp -d)
build=$work/build
port_file=$build/tests/http.port
server=$ROOT/tests/base/http_test_server.py
trap 'python3 "$server" stop "$port_file" >/dev/null 2>&1; rm -rf "$work"' EXIT

# The cache as a finished set-up leaves it: every library built, the template made.
deps=$work/deps
source "$ROOT/tests/scripts/finished_cache.sh"
finished_cache "$deps"

# Stand-ins for everything before ctest: every package is installed, and the build, Wine, the display
# and the print server do nothing (the print server ends at once, so the run goes on without it).
mkdir -p "$work/bin"
installed_packages "$work/bin/dpkg-query"
for tool in npm apt-get wine wineboot wineserver xdpyinfo Xvfb cmake; do
  printf '#!/bin/sh\nexit 0\n' > "$work/bin/$tool"
done
printf '#!/bin/sh\nexit 1\n' > "$work/bin/cupsd"
chmod +x "$work/bin"/*

# The build's tests: the server's fixture, and a test that needs it and runs until the run is ended.
mkdir -p "$build/tests"
cat > "$build/CTestTestfile.cmake" <<TESTS
add_test(fixtures.http.start python3 "$server" start "$port_file")
set_tests_properties(fixtures.http.start PROPERTIES FIXTURES_SETUP http TIMEOUT 60)
add_test(fixtures.http.stop python3 "$server" stop "$port_file")
set_tests_properties(fixtures.http.stop PROPERTIES FIXTURES_CLEANUP http TIMEOUT 60)
add_test(waits sh -c "touch '$work/waiting'; sleep 600")
set_tests_properties(waits PROPERTIES FIXTURES_REQUIRED http)
TESTS

# Whether something answers on the port.
answers() { python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 5)' "$1" 2>/dev/null; }
# Waits up to SECONDS for the command to succeed.
within() {   # within SECONDS COMMAND...
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}
not() { ! "$@"; }

for signal in TERM INT; do
  rm -f "$work/waiting" "$port_file"
  PATH="$work/bin:$PATH" ORVANE_DEPS=$deps ORVANE_BUILD=$build ORVANE_TEST_DISPLAY=:97 JOBS=2 \
    bash "$ROOT/scripts/test.sh" > "$work/run-$signal.log" 2>&1 &
  run=$!
  if ! within 240 test -f "$work/waiting"; then
    echo "FAILED: the run's test did not start (SIG$signal)"
    cat "$work/run-$signal.log"
    kill -KILL -- -"$run" 2>/dev/null
    failures=$((failures + 1))
    continue
  fi
  port=$(cat "$port_file")
  check "the server answers while the run goes on" answers "$port"
  # As a time limit or Ctrl+C does: the whole run is signalled. (A run that does not end is ended
  # outright after two minutes, and said to have failed.)
  kill -"$signal" -- -"$run"
  (sleep 120; kill -KILL -- -"$run") 2>/dev/null &
  guard=$!
  disown "$guard"
  wait "$run"
  status=$?
  kill -- -"$guard" 2>/dev/null
  check "SIG$signal ends the run, with the signal's status" test "$status" -eq 130
  check "SIG$signal: the server stopped with the run" within 20 not answers "$port"
  python3 "$server" stop "$port_file" >/dev/null 2>&1
done

exit $((failures > 0))
