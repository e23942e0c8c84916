#!/usr/bin/env bash
# The run and test scripts' build folder and displays. The build folder is ORVANE_BUILD (by default
# "build" in the checkout): a variable BUILD left in the environment for something else steers neither
# them nor the benchmarks. The tests' windows go to a virtual display of the run's own unless
# ORVANE_TEST_DISPLAY names one, never to the user's DISPLAY; on a display where no window manager runs
# Wine manages the windows itself (and gives them their title bars), where one runs it leaves them to
# it; and the editor's run says where it runs and that it holds the terminal. The scripts run for real
# in a copy of the checkout's scripts, on a finished dependency cache; the tools they start (the build,
# Wine, the display's, the print server) are stand-ins that note their calls.
set -uo pipefail
source "$(dirname "$0")/check.sh"
source "$(dirname "$0")/script_sandbox.sh"
script_sandbox scripts bench

# Stand-ins (script_sandbox.sh), and a print server that cannot start.
run_stand_ins
printf '#!/bin/sh\nexit 1\n' > "$work/bin/cupsd"
chmod +x "$work/bin/cupsd"

# A stray BUILD steers nothing: the scripts build, test and run in the checkout's own build folder.
stray=$work/stray
: > "$calls"
BUILD=$stray DISPLAY=:97 bash "$repo/scripts/test.sh" > "$work/test.log" 2>&1
check "the test run succeeds with a stray BUILD" test $? -eq 0
check "it builds in the checkout's build folder" grep -q "^cmake -S $repo -B $repo/build " "$calls"
check "it runs the tests there" grep -q "^ctest .* PWD=$repo/build\$" "$calls"
check "it writes nothing where BUILD points" test ! -e "$stray"
: > "$calls"
BUILD=$stray DISPLAY=:97 bash "$repo/scripts/run.sh" > "$work/run.log" 2>&1
check "the editor's run succeeds with a stray BUILD" test $? -eq 0
check "it starts the editor of the checkout's build folder" grep -q "^wine $repo/build/bin/Orvane.exe" "$calls"
check "its data folder is there" test -f "$repo/build/bin/portable"
check "the benchmarks take the checkout's build folder" \
  test "$(BUILD=$stray bash -c "source '$repo/bench/lib.sh' && echo \"\$ORVANE_BUILD\"")" = "$repo/build"
check "nothing is written where BUILD points" test ! -e "$stray"

# ORVANE_BUILD names another build folder, and a stray BUILD beside it changes nothing.
: > "$calls"
ORVANE_BUILD=$work/chosen BUILD=$stray DISPLAY=:97 bash "$repo/scripts/test.sh" > "$work/test.log" 2>&1
check "ORVANE_BUILD names the build folder" grep -q "^cmake -S $repo -B $work/chosen " "$calls"
check "the tests run there" grep -q "^ctest .* PWD=$work/chosen\$" "$calls"
check "in its own Wine prefix" test -f "$work/chosen/wineprefix/.ready"
check "still nothing where BUILD points" test ! -e "$stray"

# The tests' windows: on a virtual display of the run's own, not on the user's display; on the display
# that ORVANE_TEST_DISPLAY names when it is set.
check "the tests' display is the run's own" grep -q "^ctest .* DISPLAY=:55 " "$calls"
check "the user's display is left alone" bash -c "! grep -q 'DISPLAY=:97' '$calls'"
check "the run says where the windows go" grep -q "The tests' windows go to the virtual display :55" "$work/test.log"
: > "$calls"
ORVANE_TEST_DISPLAY=:98 DISPLAY=:97 bash "$repo/scripts/test.sh" > "$work/test.log" 2>&1
check "ORVANE_TEST_DISPLAY names the tests' display" grep -q "^ctest .* DISPLAY=:98 " "$calls"
check "no virtual display is started then" bash -c "! grep -q '^Xvfb' '$calls'"

# Wine's windows on a display without a window manager are Wine's to manage (it draws their title bars
# and borders); on a display with one they are the window manager's.
prefix=$repo/build/wineprefix
: > "$calls"
rm -f "$work/wm"
DISPLAY=:97 bash "$repo/scripts/run.sh" > "$work/run.log" 2>&1
check "without a window manager Wine manages the windows" grep -q '^wine reg add .* /v Managed /d N' "$calls"
check "the run says so" grep -q "where no window manager runs: Wine draws the window's title bar" "$work/run.log"
echo '"Managed"="N"' >> "$prefix/user.reg"
: > "$calls"
touch "$work/wm"
DISPLAY=:97 bash "$repo/scripts/run.sh" > "$work/run.log" 2>&1
check "with a window manager the windows are left to it" grep -q '^wine reg delete .* /v Managed' "$calls"
check "the run says so too" grep -q "runs on the display :97, in a window of its window manager" "$work/run.log"
rm -f "$work/wm"
: > "$calls"
env -u DISPLAY bash "$repo/scripts/run.sh" > "$work/run.log" 2>&1
check "with no display the editor runs on a virtual one" grep -q "^wine $repo/build/bin/Orvane.exe.* DISPLAY=:55 " "$calls"
check "which the run names" grep -q "Orvane runs on the virtual display :55" "$work/run.log"

# What the editor's run says while the editor runs, and after.
check "it names the data folder" grep -qF "kept in $repo/build/bin (a portable copy)" "$work/run.log"
check "it says the terminal is held and how to end it" grep -q "This terminal is held until Orvane closes" "$work/run.log"
check "it says when the editor has closed" grep -q "Orvane has closed (status 0)." "$work/run.log"

exit $((failures > 0))
