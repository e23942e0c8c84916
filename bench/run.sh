#!/usr/bin/env bash
# Runs the benchmarks of the speed targets; each builds what it needs and prints its times beside native
# reference tools on the same machine, in the same run.
#   bench/run.sh                 every benchmark: document, encoding and large
#   bench/run.sh large ...       the named ones (bench/<name>_bench.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(document encoding large)
status=0
for name in "${names[@]}"; do
  echo "== $name"
  bash "$here/${name}_bench.sh" || status=1
done
exit "$status"
