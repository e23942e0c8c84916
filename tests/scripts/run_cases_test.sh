#!/usr/bin/env bash
# The runner of a share of a test program's cases and the test of each case (tests/support/
# run_cases.sh, run_case.sh), with a stand-in for Wine and the program that behaves as a test program
# does: each case's verdict and lines reach its own test, a program that dies in a case is started
# again for the cases that are left, a case that hangs is stopped, and a case without a verdict of
# this run runs alone.
set -uo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

# The stand-in: "emulator PROGRAM --orvane_cases=FILE --orvane_verdicts=FILE" runs the named cases as
# GoogleTest would print them (CR LF lines), writing the verdicts; "emulator PROGRAM --gtest_filter=X"
# stands for a case run alone. Cases: Good.* pass, Bad.* fail, Skip.* skip, Crash.Once ends the
# program the first time, Hang.Forever never ends.
cat > "$work/emulator" <<'STAND_IN'
#!/usr/bin/env bash
unix() { local p=${1#Z:}; echo "${p//\\//}"; }
for a in "$@"; do
  case "$a" in
    --orvane_cases=*) cases=$(unix "${a#*=}") ;;
    --orvane_verdicts=*) verdicts=$(unix "${a#*=}") ;;
    --gtest_filter=*) echo "alone: ${a#*=}"; exit 0 ;;
  esac
done
while read -r c; do
  printf '[ RUN      ] %s\r\n' "$c"
  echo "start $c" >> "$verdicts"
  case "$c" in
    Good.*) printf 'a line of %s\r\n[       OK ] %s (5 ms)\r\n' "$c" "$c"; echo "passed $c 5" >> "$verdicts" ;;
    Bad.*) printf 'x.cpp:1: Failure\r\nwhat %s saw\r\n[  FAILED  ] %s (7 ms)\r\n' "$c" "$c"; echo "failed $c 7" >> "$verdicts" ;;
    Skip.*) printf '[  SKIPPED ] %s (0 ms)\r\n' "$c"; echo "skipped $c 0" >> "$verdicts" ;;
    Crash.Once) if [ ! -f "$verdicts.crashed" ]; then touch "$verdicts.crashed"; echo "last words"; exit 3; fi ;;
    Hang.Forever) sleep 1000 ;;
  esac
done < "$cases"
STAND_IN
chmod +x "$work/emulator"

printf '%s\n' Good.One Bad.Two Crash.Once Good.Three Skip.Four Good.Param/1 > "$work/list"
ORVANE_CASE_TIMEOUT=2 bash "$support/run_cases.sh" "$work/emulator" prog.exe "$work/r" "$work/list" > "$work/runner.out"
check "the runner passes when it could run the cases" test $? -eq 0

report() {   # report CASE: its test's output into $work/out, its status into $status
  sh "$support/run_case.sh" "$work/emulator" prog.exe "$work/r" "$1" > "$work/out" 2>&1
  status=$?
}
report Good.One
check "a passed case passes" test "$status" -eq 0
check "... and prints its own lines" grep -qx 'a line of Good.One' "$work/out"
check "... and no other case's" bash -c "! grep -q 'Two' '$work/out'"
report Bad.Two
check "a failed case fails" test "$status" -eq 1
check "... with its failure text" grep -qx 'what Bad.Two saw' "$work/out"
report Crash.Once
check "the case the program died in fails" test "$status" -eq 1
check "... with what it printed and the program's status" \
  bash -c "grep -qx 'last words' '$work/out' && grep -q 'status 3' '$work/out'"
report Good.Three
check "the cases after a crash run in a new process and pass" test "$status" -eq 0
report Skip.Four
check "a skipped case reports GoogleTest's skip line" grep -q '^\[  SKIPPED \] Skip.Four' "$work/out"
report Good.Param/1
check "a case with a slash in its name passes" test "$status" -eq 0
report Good.NotInAnyRunner
check "a case without a verdict runs alone" grep -qx 'alone: Good.NotInAnyRunner' "$work/out"

printf '%s\n' Good.A Hang.Forever Good.B > "$work/list2"
ORVANE_CASE_TIMEOUT=2 bash "$support/run_cases.sh" "$work/emulator" prog.exe "$work/r2" "$work/list2" > /dev/null
sh "$support/run_case.sh" "$work/emulator" prog.exe "$work/r2" Hang.Forever > "$work/out" 2>&1
check "a case that hangs is stopped and fails" bash -c "test $? -eq 1 && grep -q 'longer than 2 seconds' '$work/out'"
sh "$support/run_case.sh" "$work/emulator" prog.exe "$work/r2" Good.B > "$work/out" 2>&1
check "... and the cases after it still run" test $? -eq 0

# Verdicts of another ctest run (another parent process) do not count: the case runs alone.
bash -c "sh '$support/run_case.sh' '$work/emulator' prog.exe '$work/r' Bad.Two; exit \$?" > "$work/out" 2>&1
check "a verdict of another run is not reported" grep -qx 'alone: Bad.Two' "$work/out"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures FAILED"
exit "$failures"
