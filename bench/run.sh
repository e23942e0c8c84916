#!/usr/bin/env bash
# Runs the benchmarks, each beside the outside tools that do the same job on the same machine in the same
# run, and ends with one table of where the program stands.
#   bench/run.sh [NAME...]   every benchmark (bench/*_bench.sh), or the named ones ("hash" or
#                            "hash_bench"); a benchmark's own settings (SIZE_MB, RUNS, REPEAT, ...) pass
#                            through. One benchmark alone: bash bench/NAME_bench.sh.
# Each benchmark runs to its end whatever the others did: its output is shown as it comes, then its exit
# status and minutes. At the end: the summary table of every benchmark's rows, and the benchmarks that
# failed; the exit status is 1 when any failed (ended with another status than 0: its program did not
# run, a result differs from the reference's, or, for some, a target was missed), else 0.
# ORVANE_BENCH_SMOKE=1 runs each in its short form (tiny inputs, one run, no target judged), as CI does
# with the tests.
#
# The summary rows. Besides its own table, every benchmark prints one line for each row it measures:
#
#   SUMMARY|ROW|FIGURE|REFERENCE|RATIO|TARGET|VERDICT
#
#   ROW        what was measured, with its size: "open and save utf-8, 200 MiB"
#   FIGURE     Orvane's figure with its unit: "3.21 s", "412 MB/s", "1.35" (in the ROW's unit)
#   REFERENCE  the outside tool and its figure: "vim 2.80 s"; "-" when there is none
#   RATIO      the ratio that the target bounds, as the benchmark states it (most are Orvane's time over
#              the reference's; MB/s rows are Orvane's speed over the reference's); "-" when none
#   TARGET     "<=1.20" or ">=1.00" (the ratio's bound, or the FIGURE's where RATIO is "-"); "-": none
#   VERDICT    optional: what the benchmark judged ("ok", "MISSED", or why a result is wrong); when it
#              is empty or left out, the RATIO is held against the TARGET here
#
# The fields hold no "|". In a benchmark script, after `source "$(dirname "$0")/lib.sh"`:
#   summary "open and save utf-8, 200 MiB" "3.21 s" "vim 2.80 s" 1.15 "<=1.00"
# prints such a line. The lines are taken out of the output shown here and gathered into the table.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# The folder of the benchmarks (its test gives one of stand-ins).
dir=${ORVANE_BENCH_DIR:-$ROOT/bench}
names=()
for arg in "$@"; do
  script=$dir/${arg%_bench}_bench.sh
  [ -f "$script" ] || { echo "no benchmark $arg (bench/${arg%_bench}_bench.sh)" >&2; exit 2; }
  names+=("$script")
done
[ ${#names[@]} -gt 0 ] || names=("$dir"/*_bench.sh)

# Every program is built once, here; the benchmarks take them as they are.
if [ "${ORVANE_PREBUILT:-}" != 1 ]; then
  bash "$ROOT/scripts/setup.sh"
  configure_and_build ON --target bench_programs
  export ORVANE_PREBUILT=1
fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
start=$SECONDS
for script in "${names[@]}"; do
  name=$(basename "$script" .sh)
  name=${name%_bench}
  echo
  echo "=== $name ($(date +%H:%M:%S))"
  began=$SECONDS
  # The summary lines go to the table, everything else to the screen; nothing is read from the terminal.
  set +e
  bash "$script" </dev/null 2>&1 | while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in
      SUMMARY\|*) printf '%s|%s\n' "$name" "${line#SUMMARY|}" >>"$results/rows" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
  status=${PIPESTATUS[0]}
  set -e
  minutes=$(awk -v s=$((SECONDS - began)) 'BEGIN { printf "%.1f", s / 60 }')
  echo "=== $name: exit status $status after $minutes min"
  printf '%s %s %s\n' "$name" "$status" "$minutes" >>"$results/status"
done

echo
echo "Summary ($(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(awk -v s=$((SECONDS - start)) 'BEGIN { printf "%.1f", s / 60 }') min in all)"
touch "$results/rows"
awk -F'|' '
  function number(text) { sub(/^[<>~]+/, "", text); return text + 0 }
  # The verdict of a row that gave none: its ratio (or, without one, its figure) against the target.
  function judge(figure, ratio, target,   value, bound) {
    if (target == "-" || target == "") return "-"
    value = ratio != "-" && ratio != "" ? ratio : figure
    if (value !~ /^[<>~]?[0-9.]+/) return "?"
    bound = substr(target, 3) + 0
    if (substr(target, 1, 2) == "<=") return number(value) <= bound ? "ok" : "MISSED"
    if (substr(target, 1, 2) == ">=") return number(value) >= bound ? "ok" : "MISSED"
    return "?"
  }
  # The columns are as wide as their widest entry; ratio and target are aligned on the right.
  BEGIN { split("benchmark|row|Orvane|reference|ratio|target|result", head, "|"); n = 0
          for (c = 1; c <= 7; c++) width[c] = length(head[c]) }
  {
    ++n
    for (c = 1; c <= 6; c++) cell[n, c] = $c
    cell[n, 7] = $7 != "" ? $7 : judge($3, $5, $6)
    for (c = 1; c <= 7; c++) if (length(cell[n, c]) > width[c]) width[c] = length(cell[n, c])
  }
  function line(a1, a2, a3, a4, a5, a6, a7) {
    printf "%-*s  %-*s  %-*s  %-*s  %*s  %*s  %s\n", width[1], a1, width[2], a2, width[3], a3, width[4], a4,
           width[5], a5, width[6], a6, a7
  }
  END {
    line(head[1], head[2], head[3], head[4], head[5], head[6], head[7])
    for (r = 1; r <= n; r++) line(cell[r, 1], cell[r, 2], cell[r, 3], cell[r, 4], cell[r, 5], cell[r, 6], cell[r, 7])
  }' "$results/rows"

failed=0
while read -r name status minutes; do
  rows=$(awk -F'|' -v n="$name" '$1 == n' "$results/rows" | wc -l)
  if [ "$status" != 0 ]; then
    failed=1
    printf '%-16s FAILED: exit status %s after %s min%s\n' "$name" "$status" "$minutes" \
      "$([ "$rows" = 0 ] && echo ", no rows" || echo "")"
  elif [ "$rows" = 0 ]; then
    printf '%-16s printed no summary rows\n' "$name"
  fi
done <"$results/status"
if [ "$failed" = 0 ]; then
  echo "Every benchmark ran to its end with exit status 0 (a row marked MISSED above missed its target)."
else
  echo "(A benchmark fails when its program did not run, a result differs from the reference's, or, for some,"
  echo " a target was missed: see its output above.)"
fi
exit "$failed"
