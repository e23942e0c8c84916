#!/bin/sh
# run_case.sh EMULATOR PROGRAM DIR CASE: the test of one case. When a runner of this ctest run
# (run_cases.sh, DIR its results) gave the case a verdict, prints what the case printed there and ends
# with that verdict; otherwise runs the case alone in a process of its own. It runs once per case: a
# plain shell with no command but its own.
emulator=$1 program=$2 dir=$3 name=$4
# The ctest run that started this script (its process id and start time), as run_cases.sh wrote it.
session=none
if read -r stat < "/proc/$PPID/stat"; then
  set -- ${stat##*) }
  session="$PPID ${20}"
fi
# The case's file: its name with "/" written as "%".
file=$dir/cases/
rest=$name
while :; do
  case "$rest" in
    */*) file=$file${rest%%/*}%; rest=${rest#*/} ;;
    *) file=$file$rest; break ;;
  esac
done
if [ "$dir" != - ] && [ -f "$file" ] && read -r ran < "$dir/session" && [ "$ran" = "$session" ]; then
  {
    read -r verdict detail
    while IFS= read -r line; do printf '%s\n' "$line"; done
  } < "$file"
  case "$verdict" in
    passed|skipped) exit 0 ;;
    failed) echo "(It ran in one process with other cases; ctest -LE batch runs each case alone.)" ;;
    crashed) echo "The test program ended (status $detail) during this case." ;;
    timeout) echo "The case ran longer than $detail seconds and was stopped." ;;
  esac
  exit 1
fi
exec "$emulator" "$program" --gtest_filter="$name"
