#!/usr/bin/env bash
# bench/run.sh with stand-in benchmarks: every benchmark runs to its end whatever the ones before it did,
# each one's exit status is told, the summary rows are gathered into one table (each row judged against
# its target where the benchmark gave no verdict) and kept out of the output shown, and the run's exit
# status says whether any benchmark failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

mkdir -p "$work/bench" "$work/build"
# "a" fails at once, without a row; "b" prints rows of every kind and fails after them; "c" passes.
cat > "$work/bench/a_bench.sh" <<'EOF'
echo "a cannot start"
exit 3
EOF
# The rows of b: NAME|FIGURE|REFERENCE|RATIO|TARGET|VERDICT, each named after the result it should get.
cat > "$work/bench/b_bench.sh" <<EOF
source "$root/bench/lib.sh"
echo "b's own table"
summary "within an upper bound" "1.00 s" "tool 2.00 s" 0.50 "<=1.00"
summary "above an upper bound" "3.00 s" "tool 2.00 s" 1.50 "<=1.20"
summary "below a lower bound" "90 MB/s" "tool 100 MB/s" 0.90 ">=1.00"
summary "at a lower bound" "100 MB/s" "tool 100 MB/s" 1.00 ">=1.00"
summary "a reference that ran out of time" "0.20 s" "tool >60 s" "<0.0033" "<=2.00"
summary "no ratio, the figure bounded" "5.2 ms" - - "<=8"
summary "no target" "4.00 s" "tool 1.00 s" 4.00 -
summary "a verdict of its own" "1.00 s" "tool 2.00 s" 0.50 "<=1.00" "RESULT DIFFERS"
summary "a carriage return after the line" "1.00 s" "tool 1.00 s" 1.00 "<=1.00" \$'ok\r'
summary "a bar in a field" "1.00 s" "cat | cat 2.00 s" 0.50 "<=1.00"
exit 1
EOF
cat > "$work/bench/c_bench.sh" <<EOF
source "$root/bench/lib.sh"
summary "c's row" "1.00 s" "tool 1.00 s" 1.00 "<=1.00"
EOF
ORVANE_BENCH_DIR=$work/bench ORVANE_PREBUILT=1 ORVANE_BUILD=$work/build bash "$root/bench/run.sh" > "$work/out" 2>&1
status=$?
check "the run fails when a benchmark failed" test "$status" -eq 1
check "a benchmark after one that failed at once runs" grep -qx "b's own table" "$work/out"
check "... and so does one after a benchmark that failed after its rows" grep -q '^=== c: exit status 0' "$work/out"
check "each benchmark's exit status is told" \
  bash -c "grep -q '^=== a: exit status 3' '$work/out' && grep -q '^=== b: exit status 1' '$work/out'"
check "the summary lines are not shown as they came" bash -c "! grep -q '^SUMMARY|' '$work/out'"
check "the failed benchmarks are named at the end" \
  bash -c "grep -q '^a  *FAILED: exit status 3 .*no rows' '$work/out' && grep -q '^b  *FAILED: exit status 1' '$work/out'"

# row RESULT NAME: the table's row of that name ends with the result.
row() { grep -E "^b +$2 " "$work/out" | grep -qE " $1\$"; }
while IFS='|' read -r result name; do
  check "the row \"$name\" is $result" row "$result" "$name"
done <<'EOF'
ok|within an upper bound
MISSED|above an upper bound
MISSED|below a lower bound
ok|at a lower bound
ok|a reference that ran out of time
ok|no ratio, the figure bounded
-|no target
RESULT DIFFERS|a verdict of its own
ok|a carriage return after the line
ok|a bar in a field
EOF
check "a row of a benchmark that passed is in the table" grep -qE "^c +c's row .* ok$" "$work/out"

# Every benchmark passing: the run passes; a name picks one benchmark.
ORVANE_BENCH_DIR=$work/bench ORVANE_PREBUILT=1 ORVANE_BUILD=$work/build bash "$root/bench/run.sh" c > "$work/out" 2>&1
status=$?
check "the run passes when every benchmark it ran passed" test "$status" -eq 0
check "... and runs only the benchmark named" bash -c "! grep -q '^=== [ab]' '$work/out'"
ORVANE_BENCH_DIR=$work/bench ORVANE_PREBUILT=1 ORVANE_BUILD=$work/build bash "$root/bench/run.sh" nothing > "$work/out" 2>&1
check "a name that is no benchmark is refused" test $? -eq 2

# A benchmark's Windows program that Wine could not run (it ended at once with an error, having written
# nothing) is started again; one that failed saying why, or failed every time, is the answer.
mkdir -p "$work/shims"
cat > "$work/shims/wine" <<EOF
#!/bin/sh
echo "\$*" >> "$work/starts"
case "\$1" in
  silent-once) [ -f "$work/ran" ] || { touch "$work/ran"; exit 1; }; echo "the row" ;;
  says-why) echo "could not write"; exit 1 ;;
  never) exit 1 ;;
esac
EOF
chmod +x "$work/shims/wine"
started() { PATH="$work/shims:$PATH" ORVANE_BUILD=$work/build bash -c "source '$root/bench/lib.sh' && bench_wine $1" 2>/dev/null; }
fails() { ! started "$1" >/dev/null; }
: > "$work/starts"
check "a program Wine could not run is started again" test "$(started silent-once)" = "the row"
check "... once more" test "$(grep -c silent-once "$work/starts")" -eq 2
: > "$work/starts"
check "a program that failed saying why fails" fails says-why
check "... at once" test "$(grep -c says-why "$work/starts")" -eq 1
: > "$work/starts"
check "a program that never runs fails" fails never
check "... after three starts" test "$(grep -c never "$work/starts")" -eq 3

[ "$failures" = 0 ] && echo "all passed" || echo "$failures FAILED"
exit $((failures > 0))
