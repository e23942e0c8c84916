#!/usr/bin/env bash
# run_cases.sh EMULATOR PROGRAM DIR LIST: runs the cases of a test program named in the file LIST (one a
# line) in one process, and keeps what they printed in DIR/log and their verdicts in DIR/verdicts (the
# program writes a line as each case starts and ends; see tests/support/TestMain.cpp). When the program
# dies in a case, or a case runs longer than ORVANE_CASE_TIMEOUT seconds (300), that case gets the
# verdict "crashed" or "timeout" and the program is started again for the cases that are left. The
# runner itself fails only when it cannot start the program. At the end each case's verdict and lines
# go to a file of its own, DIR/cases/NAME, for the case's own test (run_case.sh) to report; a case left
# without a verdict runs alone there.
set -u
emulator=$1 program=$2 dir=$3 list=$4
case_timeout=${ORVANE_CASE_TIMEOUT:-300}
# The ctest run that started this script (its process id and start time): a runner's verdicts count
# only for the cases' tests of the same ctest run (run_case.sh reads the same).
session=none
if read -r stat < "/proc/$PPID/stat"; then
  read -r -a fields <<< "${stat##*) }"
  session="$PPID ${fields[19]}"
fi

rm -rf "$dir"
mkdir -p "$dir"
verdicts=$dir/verdicts log=$dir/log todo=$dir/todo
: > "$verdicts"
grep -v '^$' "$list" > "$todo"
# Windows paths of the files (the Z: drive is /).
todo_w=Z:${todo//\//\\} verdicts_w=Z:${verdicts//\//\\}
runs_without_progress=0
while [ -s "$todo" ]; do
  before=$(wc -l < "$verdicts")
  echo "[run_cases] $(basename "$program"): $(wc -l < "$todo") cases" >> "$log"
  # A process group of its own, so that a case that hangs is stopped with everything it started. The
  # output goes straight to the log file, stderr in its place among the cases' lines.
  ORVANE_WINE_STRAIGHT=1 setsid "$emulator" "$program" --orvane_cases="$todo_w" \
    --orvane_verdicts="$verdicts_w" </dev/null >> "$log" 2>&1 &
  pid=$!
  # (The shell's note on a stopped case is not wanted: the verdict says it.)
  { while kill -0 "$pid"; do
    sleep 1
    last=$(tail -n 1 "$verdicts")
    [ "${last%% *}" = start ] || continue
    # The verdicts file was last written when the current case started.
    if [ $((EPOCHSECONDS - $(stat -c %Y "$verdicts"))) -gt "$case_timeout" ]; then
      kill -KILL -- "-$pid"
      echo "timeout ${last#start } $case_timeout" >> "$verdicts"
      echo "[run_cases] stopped after $case_timeout s in ${last#start }" >> "$log"
    fi
  done
  wait "$pid"; } 2>/dev/null
  status=$?
  last=$(tail -n 1 "$verdicts")
  if [ "${last%% *}" = start ]; then
    echo "crashed ${last#start } $status" >> "$verdicts"
    echo "[run_cases] the program ended (status $status) in ${last#start }" >> "$log"
  fi
  # The cases still without a verdict.
  awk 'NR == FNR { if ($1 != "start") done[$2] = 1; next } !($1 in done)' \
    "$verdicts" "$todo" > "$todo.left"
  mv -f "$todo.left" "$todo"
  if [ "$(wc -l < "$verdicts")" = "$before" ]; then
    # Nothing started: Wine failed to start the program (now and then under load); once more.
    runs_without_progress=$((runs_without_progress + 1))
    if [ "$runs_without_progress" -ge 2 ]; then
      echo "[run_cases] $program did not start (status $status); its cases run alone" >> "$log"
      break
    fi
  fi
done

# Each case's file: its verdict on the first line, then its lines from GoogleTest's line that starts it
# to the one with its verdict (or, when the program ended in it, to the runner's next line).
mkdir -p "$dir/cases"
awk -v dir="$dir/cases" '
  function file_of(name) { gsub("/", "%", name); return dir "/" name }
  function ends(line, tag) {
    return index(line, tag current) == 1 && substr(line, length(tag current) + 1, 1) ~ /[ ,]/
  }
  FILENAME == ARGV[1] { if ($1 != "start") verdict[$2] = $1 " " $3; next }
  { sub(/\r$/, "") }   # the program writes CR LF
  current == "" && /^\[ RUN      \] / {
    current = substr($0, 14)
    if (!(current in verdict)) { current = ""; next }
    out = file_of(current)
    print verdict[current] > out
  }
  current != "" && /^\[run_cases\]/ { close(out); current = ""; next }
  current != "" {
    print >> out
    if (ends($0, "[       OK ] ") || ends($0, "[  FAILED  ] ") || ends($0, "[  SKIPPED ] ")) {
      close(out); current = ""
    }
  }
  END {
    if (current != "") close(out)
    for (name in verdict) { out = file_of(name); if ((getline line < out) <= 0) print verdict[name] > out; close(out) } }
' "$verdicts" "$log"
echo "$session" > "$dir/session"
[ "$runs_without_progress" -lt 2 ] || { cat "$log"; exit 1; }
exit 0
