# Shared by the benchmark scripts (bench/*_bench.sh): the set-up and build of their programs, the display
# and Wine, the outside tools they compare with, the short form that CI runs, and the summary rows that
# bench/run.sh gathers into its table (the format is described at the top of bench/run.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"

# The short form (ORVANE_BENCH_SMOKE=1, as CI runs every benchmark with the tests): tiny inputs, one run,
# no time or speed target judged, outside tools that the set-up does not install used only where they
# are there, and the programs taken as the build made them. A result that differs from the reference's
# still fails, as does a program that does not start or ends with an error.
SMOKE=${ORVANE_BENCH_SMOKE:-0}
[ "$SMOKE" != 1 ] || export ORVANE_PREBUILT=1

# smoke_or FULL SHORT: the first in a full run, the second in the short form.
smoke_or() { if [ "$SMOKE" = 1 ]; then echo "$2"; else echo "$1"; fi; }

# bench_build TARGET...: sets the machine up and builds the programs, unless they are taken as built
# (ORVANE_PREBUILT=1: the short form, and bench/run.sh, which builds them all first). The build's output
# is shown only when it fails.
bench_build() {
  [ "${ORVANE_PREBUILT:-}" = 1 ] && return 0
  bash "$ROOT/scripts/setup.sh"
  local log
  log=$(mktemp)
  if ! configure_and_build ON --target "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# bench_tool COMMAND [PACKAGE]: whether an outside tool is there. A full run installs its Debian package
# (PACKAGE, else COMMAND's name) when it is missing and stops when that fails; the short form does
# without it, and the caller leaves out what needs it.
bench_tool() {
  command -v "$1" >/dev/null && return 0
  [ "$SMOKE" = 1 ] && { echo "[bench] $1 is not installed: left out of the short form" >&2; return 1; }
  echo "[bench] installing ${2:-$1}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${2:-$1}" >/dev/null || true
  command -v "$1" >/dev/null && return 0
  echo "[bench] ${2:-$1} could not be installed" >&2
  exit 1
}

# bench_start / bench_stop: the display and a Wine server for the run, and their end (call bench_stop
# from the script's exit trap). The short form runs beside the tests, on their display and Wine server,
# which it must leave running: it starts a display only when none answers, and a Wine server that ends
# by itself once its programs have.
bench_start() {
  if [ "$SMOKE" = 1 ]; then
    start_display
    wineserver -p10 >/dev/null 2>&1 || true
  else
    start_display_and_wine
  fi
}
bench_stop() {
  if [ "$SMOKE" = 1 ]; then
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  else
    stop_display_and_wine
  fi
}

# bench_wine PROGRAM [ARGS...]: a benchmark's Windows program under Wine, what it writes passed on once it
# has ended. On a heavily loaded machine Wine now and then cannot run a program it starts: the process
# ends at once with an error, having written nothing. A run that failed having written nothing is told
# and started again, three starts in all, as scripts/wine-run.sh does for the test programs; the
# benchmark programs say why on every failure of their own, so a failure that is theirs is the answer.
bench_wine() {
  local out status start
  out=$(mktemp)
  for start in 1 2 3; do
    status=0
    wine "$@" >"$out" || status=$?
    if [ "$status" != 0 ] && [ ! -s "$out" ] && [ "$start" != 3 ]; then
      echo "[bench] $(basename "$1") ended with $status having written nothing (start $start of 3): started again" >&2
      continue
    fi
    break
  done
  cat "$out"
  rm -f "$out"
  return "$status"
}

# missed: a time or speed target was missed, which fails a full run (failed=1) but not the short form.
missed() { [ "$SMOKE" = 1 ] || failed=1; }

# summary ROW FIGURE REFERENCE RATIO TARGET [VERDICT]: one row of the summary table (bench/run.sh). A "|"
# inside a field becomes "/", as it would split the field.
summary() {
  local fields=("${@//\|/\/}")
  local IFS='|'
  echo "SUMMARY|${fields[*]}"
}
