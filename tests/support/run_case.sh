#!/usr/bin/env bash
# run_case.sh EMULATOR PROGRAM DIR CASE: the test of one case. When a runner of this ctest run
# (run_cases.sh, DIR its results) gave the case a verdict, prints what the case printed there and ends
# with that verdict; otherwise runs the case alone in a process of its own.
set -u
emulator=$1 program=$2 dir=$3 name=$4
source "$(dirname "$0")/cases_common.sh"
case_file "$dir" "$name"
if [ "$dir" != - ] && [ -f "$CASE_FILE" ] && read -r session < "$dir/session" && [ "$session" = "$SESSION" ]; then
  {
    read -r verdict detail
    while IFS= read -r line; do printf '%s\n' "$line"; done
  } < "$CASE_FILE"
  case "$verdict" in
    passed|skipped) exit 0 ;;
    failed) echo "(It ran in one process with other cases; ctest -LE batch runs each case alone.)" ;;
    crashed) echo "The test program ended (status $detail) during this case." ;;
    timeout) echo "The case ran longer than $detail seconds and was stopped." ;;
  esac
  exit 1
fi
exec "$emulator" "$program" --gtest_filter="$name"
