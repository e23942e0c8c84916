#!/usr/bin/env bash
# Two set-ups started at once on one fresh dependency cache, as two checkouts (or CI beside a
# developer) would: both must succeed, the second waiting for the first's writes and then finding its
# work in place. Prints each one's status and minutes. Not part of CI (it builds the dependencies).
#   bench/two_setups.sh [DIR]   the cache folder (default: a new temporary folder, removed at the end)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /var/tmp/orvane-two-setups.XXXXXX)
trap 'rm -rf "$work"' EXIT
deps=${1:-$work/deps}
for n in 1 2; do
  ( start=$EPOCHREALTIME
    ORVANE_DEPS=$deps WINEPREFIX=$work/prefix$n bash "$ROOT/scripts/setup.sh" </dev/null >"$work/setup$n.log" 2>&1
    status=$?
    echo "$status $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) / 60 }')" > "$work/result$n" ) &
done
wait
failed=0
for n in 1 2; do
  read -r status minutes < "$work/result$n"
  echo "set-up $n: status $status after $minutes min"
  sed 's/^/    /' "$work/setup$n.log"
  [ "$status" = 0 ] && [ -f "$work/prefix$n/system.reg" ] || failed=1
done
[ "$failed" = 0 ] && echo "both set-ups succeeded" || echo "a set-up FAILED"
exit "$failed"
