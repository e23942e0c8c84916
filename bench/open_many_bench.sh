#!/usr/bin/env bash
# Opening many files at once under Wine: 100 and 1,000 small files named on the command line, and
# sessions of 100 and 1,000 tabs restored, each into one new window and in a process of its own (best of
# three runs). Prints the time per file beyond the first (the time of one file, with the window's making,
# taken off) and the ratio of that time at 1,000 files to that at 100: about 1 when opening is linear.
# Then the same for entries rather than files, at 10,000 and 100,000 (best of two): a project file of
# that many file items opened in the project panel, and a session of that many tabs whose files no
# longer exist (one untitled tab and a notice come back). Then the changes of a project of 5,000 and of
# 20,000 items (best of three each): a folder renamed, an item removed, an item added, each with the
# project's file written as every change writes it (the write alone is shown too): each at most 250 ms at
# 20,000 items, and no more than four times its time at 5,000 (a change costs what it touches and the
# file's write, not more for every item). A program whose window did not come out as it should ends the
# benchmark with its error.
#   bench/open_many_bench.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build OpenManyBench
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/bench-open.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT
# The sizes compared (the short form: 10 and 100 files, 100 and 1,000 entries, one run each).
files_small=$(smoke_or 100 10) files_large=$(smoke_or 1000 100)
entries_small=$(smoke_or 10000 100) entries_large=$(smoke_or 100000 1000)
out=
# run KIND N RUNS: the program's lines for RUNS runs; a run that fails ends the benchmark.
run() {
  local _
  for _ in $(seq "$3"); do
    out+=$(bench_wine "$ORVANE_BUILD/bench/OpenManyBench.exe" "$(windows_path "$DATA")" "$1" "$2" </dev/null | tr -d '\r')
    out+=$'\n'
  done
}
for what in args session; do
  for n in 1 "$files_small" "$files_large"; do run $what "$n" "$(smoke_or 3 1)"; done
done
for what in project missing; do
  for n in 1 "$entries_small" "$entries_large"; do run $what "$n" "$(smoke_or 2 1)"; done
done
changes_small=$(smoke_or 5000 100) changes_large=$(smoke_or 20000 400)
for n in "$changes_small" "$changes_large"; do run change "$n" 1; done

# table KIND LABEL SMALL LARGE UNIT: the best time of each size, the time per unit beyond the first, and
# their ratio (about 1 when the work is linear), with the row's summary line.
table() {
  echo "$out" | awk -v w="$1" -v l="$2" -v small="$3" -v large="$4" -v unit="$5" '
    $1 == w && (!($2 in t) || $3 < t[$2]) { t[$2] = $3 }
    END {
      printf "%-22s %7d %9.2f\n", l, 1, t[1]
      for (i = 0; i < 2; i++) {
        n = i ? large : small
        per[n] = (t[n] - t[1]) * 1000 / (n - 1)
        printf "%-22s %7d %9.2f %13.3f\n", l, n, t[n], per[n]
      }
      if (per[small] > 0) {
        printf "%-22s %7s %9s %13.2f  (%d against %d; linear is about 1)\n", "  ratio", "", "", per[large] / per[small], large, small
        printf "SUMMARY|%s, %d against %d (ms per %s)|%.3f|%.3f at %d|%.2f|-\n", l, large, small, unit, per[large], per[small], small, per[large] / per[small]
      }
    }'
}
printf '%-22s %7s %9s %13s\n' "opening many files" files seconds "ms per file"
table args "on the command line" "$files_small" "$files_large" file
table session "tabs of a session" "$files_small" "$files_large" file
printf '\n%-22s %7s %9s %13s\n' "many entries" entries seconds "ms per entry"
table project "a project's items" "$entries_small" "$entries_large" entry
table missing "gone tabs of a session" "$entries_small" "$entries_large" entry

# The changes of a project: each at both sizes, judged at the larger.
printf '\n%-22s %11s %11s %7s\n' "a project's changes" "$changes_small" "$changes_large" ratio
failed=0
echo "$out" | awk -v small="$changes_small" -v large="$changes_large" -v smoke="$SMOKE" '
  $1 == "change" { t[$3 "," $2] = $4; if (!($3 in seen)) { seen[$3] = 1; order[++n] = $3 } }
  END {
    bad = 0
    for (i = 1; i <= n; i++) {
      w = order[i]; s = t[w "," small]; l = t[w "," large]
      ratio = s > 0 ? l / s : 0
      verdict = "ok"
      if (w == "save" || smoke == 1) verdict = "-"
      else if (l == "" || s == "") { verdict = "NO RESULT"; bad = 1 }
      else if (l > 0.25 || ratio > large / small) { verdict = "MISSED"; bad = 1 }
      printf "%-22s %9.0f ms %9.0f ms %7.2f  %s\n", "  " w, s * 1000, l * 1000, ratio, verdict
      printf "SUMMARY|a project of %d items: %s|%.0f ms|%.0f ms at %d|%.2f|<=250 ms|%s\n", large, w, l * 1000, s * 1000, small, ratio, verdict
    }
    exit bad
  }' || failed=1
exit "$failed"
