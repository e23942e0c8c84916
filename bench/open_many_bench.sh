#!/usr/bin/env bash
# Opening many files at once under Wine: 100 and 1,000 small files named on the command line, and
# sessions of 100 and 1,000 tabs restored, each into one new window and in a process of its own (best of
# three runs). Prints the time per file beyond the first (the time of one file, with the window's making,
# taken off) and the ratio of that time at 1,000 files to that at 100: about 1 when opening is linear.
# Then the same for entries rather than files, at 10,000 and 100,000 (best of two): a project file of
# that many file items opened in the project panel, and a session of that many tabs whose files no
# longer exist (one untitled tab and a notice come back).
#   bench/open_many_bench.sh
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
bash "$ROOT/scripts/setup.sh"
configure_and_build ON --target OpenManyBench
start_display_and_wine
DATA=$(mktemp -d "$BUILD/bench-open.XXXXXX")
trap 'rm -rf "$DATA"; stop_display_and_wine' EXIT
out=
for what in args session; do
  for n in 1 100 1000; do
    for _ in 1 2 3; do
      out+=$(wine "$BUILD/bench/OpenManyBench.exe" "$(winepath -w "$DATA")" $what $n 2>/dev/null </dev/null | tr -d '\r')
      out+=$'\n'
    done
  done
done

for what in project missing; do
  for n in 1 10000 100000; do
    for _ in 1 2; do
      out+=$(wine "$BUILD/bench/OpenManyBench.exe" "$(winepath -w "$DATA")" $what $n 2>/dev/null </dev/null | tr -d '\r')
      out+=$'\n'
    done
  done
done

printf '%-22s %6s %9s %13s\n' "opening many files" files seconds "ms per file"
for what in args session; do
  label=$([ $what = args ] && echo "on the command line" || echo "tabs of a session")
  echo "$out" | awk -v w=$what -v l="$label" '
    $1 == w && (!($2 in t) || $3 < t[$2]) { t[$2] = $3 }
    END {
      printf "%-22s %6d %9.2f\n", l, 1, t[1]
      for (n = 100; n <= 1000; n *= 10) {
        per[n] = (t[n] - t[1]) * 1000 / (n - 1)
        printf "%-22s %6d %9.2f %13.2f\n", l, n, t[n], per[n]
      }
      if (per[100] > 0)
        printf "%-22s %6s %9s %13.2f  (1,000 against 100; linear is about 1)\n", "  ratio", "", "", per[1000] / per[100]
    }'
done

printf '\n%-22s %7s %9s %13s\n' "many entries" entries seconds "ms per entry"
for what in project missing; do
  label=$([ $what = project ] && echo "a project's items" || echo "gone tabs of a session")
  echo "$out" | awk -v w=$what -v l="$label" '
    $1 == w && (!($2 in t) || $3 < t[$2]) { t[$2] = $3 }
    END {
      printf "%-22s %7d %9.2f\n", l, 1, t[1]
      for (n = 10000; n <= 100000; n *= 10) {
        per[n] = (t[n] - t[1]) * 1000 / (n - 1)
        printf "%-22s %7d %9.2f %13.3f\n", l, n, t[n], per[n]
      }
      if (per[10000] > 0)
        printf "%-22s %7s %9s %13.2f  (100,000 against 10,000; linear is about 1)\n", "  ratio", "", "", per[100000] / per[10000]
    }'
done
