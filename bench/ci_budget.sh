#!/usr/bin/env bash
# How long CI takes on a two-core machine: clones the repository into a temporary folder and runs
# `.ci/run` there as CI does, pinned to two cores, with a dependency cache and a compiler cache of its
# own, then prints the minutes of each phase, the total, the machine's load and the 15 slowest test
# cases. Not part of CI: run it whenever a change may move these figures.
#
# Beside each phase's minutes it prints the CPU minutes the run's processes spent in it (every process
# the run starts, the Wine server and the display included, is counted in a control group of its own,
# when the machine lets root make one): on a busy machine the minutes stretch, the CPU minutes much less,
# so a figure measured under load can still be read against the two-core budget (CPU minutes / 2 is
# about what an idle two-core machine takes for a phase that keeps both cores busy).
#
#   bench/ci_budget.sh [--rev REV] [--cpus LIST] [--warm [DIR]] [--keep]
#     --rev REV    the commit to measure (default: HEAD of this checkout)
#     --cpus LIST  the cores to run on, as taskset takes them (default: the last two of the machine)
#     --warm [DIR] keep both caches in DIR (default /var/tmp/orvane-ci-budget-caches) between runs,
#                  and clone into DIR/repo each time, as a CI machine with a fixed work folder does
#                  (the test programs' precompiled header records the checkout's path, so a clone
#                  elsewhere compiles every test source again); when DIR has no caches yet, a
#                  first run fills them, measured as a cold run. Without it both caches start empty
#                  and are removed at the end.
#     --keep       keep the clone, its build folder and the stamped log (kept anyway when a run fails)
#
# Phases, told apart by the lines the run prints: the set-up ends with "[setup] ready"; the core
# library phase (configuring included) ends when ninja reports orvane_core's archive; the test
# programs phase (building them, their helpers and fixtures, and listing their cases) ends with
# ninja's last line; the test run is the rest.
set -euo pipefail
REPO=$(cd "$(dirname "$0")/.." && pwd)
rev=HEAD
last=$(($(nproc) - 1))
cpus="$((last > 0 ? last - 1 : 0)),$last"
warm=
caches=/var/tmp/orvane-ci-budget-caches
keep=
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --warm) warm=1; shift; if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then caches=$1; shift; fi ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--rev REV] [--cpus LIST] [--warm [DIR]] [--keep]" >&2; exit 2 ;;
  esac
done
sha=$(git -C "$REPO" rev-parse --verify "$rev^{commit}")

# The CPU time of the run: a control group of its own (cgroup v2, else v1's cpuacct) that its shell
# enters before it starts .ci/run, so that every process it starts, daemons too, is counted. cpu_usec
# prints the microseconds spent so far, or "-" where no group could be made.
cg= cg_file= cg_scale=1
for mnt in $(awk '$3 == "cgroup2" { print $2 }' /proc/mounts) \
           $(awk '$3 == "cgroup" && $4 ~ /(^|,)cpuacct(,|$)/ { print $2 }' /proc/mounts); do
  if mkdir "$mnt/orvane-ci-budget.$$" 2>/dev/null; then
    cg=$mnt/orvane-ci-budget.$$
    if [ -f "$cg/cpu.stat" ]; then cg_file=$cg/cpu.stat; else cg_file=$cg/cpuacct.usage; cg_scale=1000; fi
    break
  fi
done
cpu_usec() {   # sets CPU_USEC
  local key value
  if [ -n "$cg_file" ] && read -r key value < "$cg_file"; then
    CPU_USEC=$(( ${value:-$key} / cg_scale ))   # "usage_usec N" (v2) or "N" nanoseconds (v1)
  else
    CPU_USEC=-
  fi
}
remove_cgroup() {   # the group can be removed once its last process (a lingering daemon) has ended
  [ -n "$cg" ] || return 0
  local _
  for _ in $(seq 50); do rmdir "$cg" 2>/dev/null && return 0; sleep 0.2; done
  echo "[ci_budget] $cg still has processes: $(tr '\n' ' ' < "$cg/cgroup.procs")" >&2
}
cleanup() { remove_cgroup; [ -n "$keep" ] || rm -rf "$work"; }

work=$(mktemp -d /var/tmp/orvane-ci-budget.XXXXXX)
# The clone sits as a checkout does: others may enter it (the SSH fixture's server reads the test
# user's authorized keys from inside the build folder, as that user). Nothing lies beside it: the
# repository holds everything its tests read.
chmod 755 "$work"
trap 'cleanup' EXIT
if [ -z "$warm" ]; then caches=$work/caches; repo=$work/repo; else repo=$caches/repo; fi
mkdir -p "$caches"
rm -rf "$repo"
git clone -q --no-checkout "$REPO" "$repo"
git -C "$repo" checkout -q "$sha"

# runs .ci/run in the clone as CI would (no standard input, CI=true), pinned to the cores; every line it
# prints is written to LOG with the time it came and the run's CPU microseconds until then
run_ci() {   # run_ci LOG
  (if [ -n "$cg" ]; then echo "$BASHPID" > "$cg/cgroup.procs" || true; fi
   cd "$repo" && rm -rf build \
     && CI=true ORVANE_DEPS="$caches/deps" CCACHE_DIR="$caches/ccache" \
        taskset -c "$cpus" bash .ci/run </dev/null 2>&1) \
    | while IFS= read -r line; do cpu_usec; printf '%s %s %s\n' "$EPOCHREALTIME" "$CPU_USEC" "$line"; done > "$1"
  return "${PIPESTATUS[0]}"
}

# the machine's load, sampled every 15 s while a run goes on
load() { cut -d' ' -f1 /proc/loadavg; }
minutes() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%6.1f", (b - a) / 60 }'; }
cpu_minutes() {   # cpu_minutes START-USEC END-USEC
  case "$1$2" in *-*) printf '%6s' - ;; *) awk -v a="$1" -v b="$2" 'BEGIN { printf "%6.1f", (b - a) / 6e7 }' ;; esac
}

# One timed run of .ci/run and its table; the run's status is kept in $status.
status=0
measure() {   # measure LOG DESCRIPTION
  local log=$1 start end load_start load_end sampler st=0 mean
  local setup_end core_end build_end c_start c_end c_setup c_core c_build
  (while sleep 15; do load; done) > "$log.load" &
  sampler=$!
  load_start=$(load)
  echo "[ci_budget] measuring $(git -C "$REPO" log -1 --format='%h %s' "$sha" | cut -c1-70) on cores $cpus, $2" >&2
  cpu_usec; c_start=$CPU_USEC
  start=$EPOCHREALTIME
  run_ci "$log" || st=$?
  end=$EPOCHREALTIME
  cpu_usec; c_end=$CPU_USEC
  kill "$sampler" 2>/dev/null || true
  load_end=$(load)
  [ "$st" = 0 ] || status=$st
  # the time and CPU microseconds of the first (or with "last", the last) line matching a pattern
  stamp() {   # stamp first|last REGEX
    local t
    if [ "$1" = first ]; then t=$(grep -E -m1 "^[0-9.]+ [0-9-]+ $2" "$log" | cut -d' ' -f1,2)
    else t=$(grep -E "^[0-9.]+ [0-9-]+ $2" "$log" | tail -n1 | cut -d' ' -f1,2); fi
    echo "${t:-}"
  }
  read -r setup_end c_setup <<< "$(stamp first '\[setup\] ready')"
  read -r core_end c_core <<< "$(stamp first '\[[0-9]+/[0-9]+\] Linking CXX static library [^ ]*liborvane_core\.a')"
  read -r build_end c_build <<< "$(stamp last '\[[0-9]+/[0-9]+\] ')"
  : "${setup_end:=$start}" "${core_end:=$setup_end}" "${build_end:=$core_end}"
  : "${c_setup:=$c_start}" "${c_core:=$c_setup}" "${c_build:=$c_core}"
  echo
  echo "CI budget of $(git -C "$REPO" log -1 --format=%h "$sha") on cores $cpus, $2 ($(date -u +%Y-%m-%dT%H:%MZ))"
  printf '| %-45s | %7s | %11s |\n' phase minutes "CPU minutes"
  printf '| %-45s | %7s | %11s |\n' ":--" "--:" "--:"
  printf '| %-45s | %7s | %11s |\n' "set-up" "$(minutes "$start" "$setup_end")" "$(cpu_minutes "$c_start" "$c_setup")"
  printf '| %-45s | %7s | %11s |\n' "core library (configuring included)" "$(minutes "$setup_end" "$core_end")" \
    "$(cpu_minutes "$c_setup" "$c_core")"
  printf '| %-45s | %7s | %11s |\n' "test programs (helpers, fixtures, listing)" "$(minutes "$core_end" "$build_end")" \
    "$(cpu_minutes "$c_core" "$c_build")"
  printf '| %-45s | %7s | %11s |\n' "test run" "$(minutes "$build_end" "$end")" "$(cpu_minutes "$c_build" "$c_end")"
  printf '| %-45s | %7s | %11s |\n' "total" "$(minutes "$start" "$end")" "$(cpu_minutes "$c_start" "$c_end")"
  mean=$(awk '{ s += $1; n++ } END { if (n) printf "%.1f", s / n; else print "-" }' "$log.load")
  echo "machine load (1-minute average of all $(nproc) cores): $load_start at the start, $mean on average, $load_end at the end"
  [ -n "$cg" ] || echo "(no control group could be made here: no CPU minutes)"
  grep -E '^[0-9.]+ [0-9-]+ ([0-9]+% tests passed|Total Test time)' "$log" | cut -d' ' -f3- || true
  if [ "$st" != 0 ]; then
    # what failed, and the clone and its logs kept, so that the failure can be read
    sed -n '/The following tests FAILED:/,/Errors while running CTest/p' "$log" | cut -d' ' -f3-
    echo ".ci/run FAILED with status $st (log: $log, kept)"
    keep=1
  fi
}

if [ -z "$warm" ]; then
  measure "$work/run.log" "fresh caches"
else
  # the first run into empty caches is a cold run too: it is measured as one
  if [ ! -f "$caches/deps/current.cmake" ]; then
    measure "$work/fill.log" "fresh caches (filling $caches)"
  fi
  measure "$work/run.log" "warm caches"
fi

# The slowest cases of the last run, from ctest's log: a case's time is the larger of ctest's time for
# its entry and GoogleTest's own time for it (a case that ran in a shared process reports the latter).
log=$repo/build/Testing/Temporary/LastTest.log
if [ -f "$log" ]; then
  echo
  echo "15 slowest test cases (seconds):"
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $3; best = 0; next }
    /^\[ +(OK|FAILED|SKIPPED) +\] .* \([0-9]+ ms\)$/ {
      ms = $0; sub(/.*\(/, "", ms); sub(/ ms\)$/, "", ms); if (ms / 1000 > best) best = ms / 1000; next }
    /^Test time = / { t = $4; if (t > best) best = t; if (name !~ /\.run_cases_/) printf "%8.2f  %s\n", best, name }
  ' "$log" | sort -rn | awk 'NR <= 15'  # reads all: head would leave sort a broken pipe
fi
[ -z "$keep" ] || echo "kept: $work (each log has every line with its time and the CPU microseconds until then)"
exit "$status"
