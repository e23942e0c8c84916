#!/usr/bin/env bash
# The commands that change a whole document, on a generated document of 1,000,001 lines (about 25 MB),
# each beside the outside tool that does the same job on the same file in the same run; Format JSON on
# one line of about 20 MB beside python's json.tool; and Replace All on the document and on one six times
# its size beside sed, and of a regular expression (every line's five-digit number) beside sed -E, each
# with its undo. The "+esc" row: Format JSON of one line of about 52 MB, stopped with Esc while its
# result goes into the editor. The "formatjson130+stop" rows: Format JSON of one line of about 130 MB,
# stopped with Esc while its work runs and again while its result goes in.
#   bench/text_commands_bench.sh [ROW...]      (default every row)
# ORVANE_BENCH_SMOKE=1 runs the short form: 20,000 lines, one run of each, no target judged.
#
# Orvane's side runs bench/text_commands_bench.exe under Wine, one process per row: the command as the
# user runs it in a real window, timed from its start to its text standing in the document, while a
# probe thread sends the window WM_NULL every 20 ms and keeps the longest wait for an answer, and the
# working set is sampled. The tools run natively and are timed as whole commands (the best of three).
# The "+reader" rows run a command again while a reader of the window (as screen readers read it) asks
# meanwhile, the "+walker" rows while a walker reads the whole window again and again (the MSAA tree
# and the text of every child window, as tools that explore a window do), and the "+peeker" row while a
# peeker asks every child's text length and its first 4,096 characters every 50 ms, each against the
# same command alone: at most 1.3 times as long. The "+esc" row runs the command
# once to see how long its result takes to go in, then again with Esc pressed six tenths of the way
# through that: the text must be back as it was, with nothing to undo or redo and unmodified, within a
# second of the Esc, the window answering within 250 ms throughout. The "+stop" rows run the command
# once to see when its result begins to go in, then again with Esc early in its work, and again
# six tenths of the way through its result going in, the window asked every 50 ms, and after each stop
# its messages handled for 3 s as the program's loop handles them (the text taken back drawn among
# them): the text must be back as it was, within half a second of the Esc in the work and a second in
# the landing, the window answering within 250 ms during the command and after it.
# Targets: the window answers within 250 ms; the command takes at most 3 times its tool plus Wine's floor
# (the "floor" rows, of each document: the whole text copied out of the editing control and a changed
# copy put back in the pieces that keep the window answering, what the control alone needs for any
# command that changes the whole text, measured in the same run); the memory the
# command adds to the process at most 4 times the larger text (the document before or after); Replace All
# at most 3 times sed and its undo under a second.
# The "130" rows: Sort, Replace All of a letter and Uppercase of the whole text on a document of 5,000,000
# lines (about 130 MB), each run to its end and then stopped by Esc four tenths of the way through it:
# the longest a message sent to the window waited, the program's loop running a second and a half after
# the command too (drawing, the status bar), at most 250 ms in either run; from the Esc to the command's
# end at most 500 ms; and the text, its undo history, its saved state and the view (the caret, the
# selections, the first visible line) as before. The "mark150k" row: Mark with the first style of the
# word at the caret on one line of 150,000 of it in the window a new user has (Simple mode), its longest
# wait at most 250 ms, and the same in Advanced mode beside it, not judged.
# The "findall130" rows: Find All in the current document of "eta" matched case for case (about 2.5 million
# hits on the document of the "130" rows) and of "ETA" ignoring case (about 3.3 million), the Find Results
# panel shown as after an earlier search, run to its end
# and then stopped by Esc four tenths of the way through: the longest a message sent to the window waited
# in either run, at most 250 ms, and from the Esc to the end at most 500 ms. The "findallagain" row: Find All
# of "eta" in the document of 1,000,001 lines while the Find Results panel holds 200,000 lines of an earlier
# search, which the new one lets go: the longest wait at most 250 ms, and at most half a second longer
# than the same search with the panel holding nothing (the lines let go cost no time that grows with them;
# while they were folded and cleared line by line, the window answered a screen reader but took no input).
# The "sortci130", "reverse130", "replaceregex130" and "filterregex130" rows: Sort ignoring case, Reverse
# Lines, Replace All of a regular
# expression and Filter Lines of one on that document, run to their end, whose end (what the window does
# once the result is in) held it longest: the longest wait, the loop 1.5 s after included, at most 250 ms.
# The "undo" rows: Edit > Undo and then Edit > Redo of Sort ("undo130") and of Filter Lines of a regular
# expression ("undofilter130", whose Undo puts back most of the text) on the document of 130 MB, each
# followed by the program's loop for 1.5 s: the longest wait at most 250 ms, the text as before the command
# (as the command left it) and the caret, the selections and the first visible line as the command found
# them (as it left them); then the Undo again, stopped by Esc four tenths of the way through it: from the
# Esc to its end at most 500 ms, and the text, the view and the undo history as before the Undo.
# The "copy130" row: Select All and Edit > Copy of the document of 130 MB, the program's clipboard
# listener running and its loop 1.5 s after: the longest wait at most 250 ms, and the clipboard's text the
# document's, byte for byte; beside it, not judged, the same by the editing control's own Copy, as every
# Copy was made before. The "save130" row: File > Save of it (changed), its loop 1.5 s after: the
# longest wait at most 250 ms, the file the same bytes, and the document saved.
# Where the tool's output means the same, the two texts are compared byte for byte.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

ROWS=(floor floorbig sort sortdesc sortci sortlength reverse shuffle dedupe uniq trim eolspace upper base64 hex unwrap
      filter filterregex number column csvalign formatjson replace replacebig replaceregex
      sort+reader trim+reader replacebig+reader trim+peeker sort+walker trim+walker replaceregex+walker formatjson+esc
      formatjson130+stop sort130 replace130 upper130 sortci130 reverse130 replaceregex130 filterregex130 undo130
      undofilter130 copy130 save130 mark150k findall130 findallci130 findallagain
      oneline50 oneline130)
# The short form runs one row with a reader and one with a walker: the others measure nothing more on
# its tiny text, whose result goes in at once, before any Esc.
# (Each left out by its whole name: undofilter130 stays.)
if [ "$SMOKE" = 1 ]; then
  SMOKE_LEFT_OUT=" trim+reader replacebig+reader trim+walker replaceregex+walker formatjson+esc formatjson130+stop
    sort130 replace130 upper130 sortci130 reverse130 replaceregex130 filterregex130 findallci130 oneline130 "
  KEPT=()
  for r in "${ROWS[@]}"; do
    case "$SMOKE_LEFT_OUT" in *[[:space:]]"$r"[[:space:]]*) ;; *) KEPT+=("$r") ;; esac
  done
  ROWS=("${KEPT[@]}")
fi
[ $# -eq 0 ] || ROWS=("$@")
LINES_N=$(smoke_or 1000000 20000)
RUNS=$(smoke_or 3 1)
# The rows with a reader set two medians of a short command against each other: more runs, so that what
# other work on the machine does to one run weighs less.
READER_RUNS=$(smoke_or 5 1)

bench_build text_commands_bench
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/text-commands-bench.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT

# Lines of a few words, numbers and fields, a third with blanks at the end, every seventh a copy of the
# one before: each command has work on every line.
python3 - "$DATA" "$LINES_N" <<'PY'
import random, sys
folder, count = sys.argv[1], int(sys.argv[2])
random.seed(7)
words = ["alpha", "beta", "gamma", "delta", "Epsilon", "zeta", "Eta", "theta", "iota", "Kappa", "lambda", "mu"]
lines, prev = [], None
for i in range(count + 1):
    if prev is not None and i % 7 == 0:
        line = prev
    else:
        line = "%s,%05d %s,%d" % (random.choice(words), random.randrange(100000), random.choice(words),
                                  random.randrange(1000))
        if i % 3 == 0:
            line += "   "
    lines.append(line)
    prev = line
data = ("\n".join(lines) + "\n").encode()
open(folder + "/doc.txt", "wb").write(data)
open(folder + "/big.txt", "wb").write(data * 6)
# One line of JSON about as long as the document: an array of small records.
records = ['{"id":%d,"name":"%s","tags":["%s","%s"],"value":%d.5}' % (i, random.choice(words), random.choice(words),
           random.choice(words), random.randrange(1000)) for i in range(count // 4 + 1)]
open(folder + "/line.json", "wb").write(("[" + ",".join(records) + "]").encode())
PY
DOC=$DATA/doc.txt
BIG=$DATA/big.txt
JSON=$DATA/line.json
size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }

# calc EXPRESSION: its value by awk's arithmetic; is CONDITION: whether it holds.
calc() { awk "BEGIN { printf \"%.6f\n\", ($1) }"; }
is() { awk "BEGIN { exit !($1) }"; }
now() { date +%s.%N; }

# secs FILE CMD...: the best wall time of RUNS runs of a native command reading the file, its output in
# $DATA/tool.out.
secs() {
  local file=$1 best= s e t
  shift
  for ((i = 0; i < RUNS; i++)); do
    s=$(now); "$@" < "$file" > "$DATA/tool.out"; e=$(now)
    t=$(calc "$e - $s")
    if [ -z "$best" ] || is "$t < $best"; then best=$t; fi
  done
  echo "$best"
}
get() { echo "$2" | awk -v k="$1" '$1 == k { print $2 }'; }
run() {  # run COMMAND FILE [reader]: Orvane's row, its text in $DATA/orvane.out
  bench_wine "$ORVANE_BUILD/bench/text_commands_bench.exe" "$1" "$(windows_path "$2")" "$(windows_path "$DATA/orvane.out")" ${3:-} \
    2>/dev/null | tr -d '\r'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A floor_s=()  # the floor row's seconds, by file
failed=0
printf '%-12s %8s %8s %7s %8s %8s %6s %9s %8s %5s %s\n' row orvane tool ratio 'floor x' answer at 'mem+/text' 'mem/text' \
  same verdict
row() {  # row NAME FILE COMPARE TOOL...
  local name=$1 file=$2 compare=$3; shift 3
  local tool_s out s ms at rest peak doc ratio extra total same verdict vsfloor label bound
  tool_s=$(secs "$file" "$@")
  ! is "$tool_s < 0.001" || tool_s=0.001  # a tiny file in the short form
  out=$(run "$name" "$file")
  s=$(get seconds "$out"); ms=$(get unanswered_ms "$out"); at=$(get unanswered_at "$out")
  rest=$(get rest_bytes "$out"); peak=$(get peak_bytes "$out"); doc=$(get doc_bytes "$out")
  # The memory is set against the larger text, before or after: the control holds the result whole.
  local result
  result=$(get result_bytes "$out")
  ! is "${result:-0} > $doc" || doc=$result
  label="$name, $(( $(wc -l < "$file") )) lines ($(size_mb "$file"))"
  if [ -z "$s" ]; then
    echo "$name: the program gave no result"
    summary "$label" "-" "$1" - - "NO RESULT"
    failed=1
    return
  fi
  [ "${name#floor}" = "$name" ] || floor_s[$file]=$s
  ratio=$(calc "$s / $tool_s")
  vsfloor=-
  local floor=${floor_s[$file]:-}
  [ -z "$floor" ] || vsfloor=$(printf '%.2f' "$(calc "$s / $floor")")
  extra=$(calc "($peak - $rest) / $doc"); total=$(calc "$peak / $doc")
  same=-
  if [ "$compare" = yes ]; then
    if cmp -s "$DATA/tool.out" "$DATA/orvane.out"; then same=yes; else same=NO; failed=1; fi
  fi
  # The bound of the time: 3 times the tool plus Wine's floor (what the control alone needs).
  verdict=
  bound="<=3.00"
  if is "$ratio > 3"; then
    if [ -n "$floor" ] && is "$s <= 3 * $tool_s + $floor"; then
      verdict="ok (3 x tool + floor $(printf '%.2f' "$(calc "3 * $tool_s + $floor")"))"
    else
      verdict=MISSED
      missed
    fi
  fi
  [ "$SMOKE" != 1 ] || verdict="-"
  [ "${name#floor}" = "$name" ] || { verdict="-"; bound="-"; }
  [ "$same" != NO ] || verdict="DIFFERS"
  printf '%-12s %8.3f %8.3f %7.2f %8s %6.0fms %6.2f %9.2f %8.2f %5s %s\n' "$name" "$s" "$tool_s" "$ratio" "$vsfloor" \
    "$ms" "$at" "$extra" "$total" "$same" "${verdict:-ok}"
  summary "$label" "$(printf '%.3f s' "$s")" "$1 $(printf '%.3f s' "$tool_s")" "$(printf '%.2f' "$ratio")" "$bound" \
    "$verdict"
  # The short form's tiny text judges no target: what the process holds anyway outweighs it.
  local held=ok mem=ok
  if is "$ms > 250"; then held=MISSED; missed; fi
  if is "$extra > 4"; then mem=MISSED; missed; fi
  # The floor rows copy the text out in one go, as no command does: their waits are no command's.
  if [ "$SMOKE" = 1 ] || [ "${name#floor}" != "$name" ]; then held=-; mem=-; fi
  summary "$name: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$held"
  summary "$name: memory added / larger text" "$(printf '%.2f' "$extra")" - - "<=4.00" "$mem"
  if [ "${name#replace}" != "$name" ]; then
    local undo_s undo_ms undo=ok
    undo_s=$(get undo_seconds "$out"); undo_ms=$(get undo_unanswered_ms "$out")
    printf '%-12s %8.3f %8s %7s %8s %6.0fms   (Edit > Undo of it; target under 1 s)\n' "  its undo" "$undo_s" - - - \
      "$undo_ms"
    if is "$undo_s >= 1"; then undo=MISSED; missed; fi
    [ "$SMOKE" != 1 ] || undo=-
    summary "$name: its undo, $(size_mb "$file")" "$(printf '%.3f s' "$undo_s")" - - "<=1.00" "$undo"
  fi
}

# reader_row NAME FILE [KIND]: the command with a reader of the window beside it against the same command
# with nobody reading, in alternate runs, the medians of READER_RUNS each. KIND "reader" (the default;
# text_commands_bench's Reader: pings every 50 ms, the editor's length and modified flag every 25 ms, the
# status bar through MSAA every 200 ms) or "walker" (its Walker: the whole MSAA tree of the window, each
# node's name, value and role, every 100 ms, and every 50 ms WM_GETTEXTLENGTH and WM_GETTEXT of that
# length to every child window) or "peeker" (its Peeker: every 50 ms WM_GETTEXTLENGTH and WM_GETTEXT
# of at most 4,096 characters to every child window, as tools that follow the focus do). Target: at most 1.3 times as long, the window answering within 250 ms
# meanwhile, and the reader's reads complete (the walker's calls answered) meanwhile.
reader_row() {
  local name=$1 file=$2 kind=${3:-reader} alone=() read=() out reads=0 longest=0 ms=0 m s a r ratio verdict=ok
  local value=- text=- calls=0 answered what
  for ((i = 0; i < READER_RUNS; i++)); do
    out=$(run "$name" "$file"); s=$(get seconds "$out"); [ -z "$s" ] || alone+=("$s")
    out=$(run "$name" "$file" "$kind"); s=$(get seconds "$out"); [ -z "$s" ] || read+=("$s")
    reads=$(get reads "$out"); longest=$(get longest_read_ms "$out")
    m=$(get unanswered_ms "$out"); [ -z "$m" ] || ! is "$m > $ms" || ms=$m
    [ "$kind" != walker ] || { value=$(get longest_value "$out"); text=$(get longest_text "$out"); calls=$(get calls "$out"); }
  done
  # The reader's reads complete meanwhile; the walker's calls are answered meanwhile (a whole walk, some
  # hundreds of calls, takes more than the tenth of a short command that waiting for them may take).
  answered=$reads
  [ "$kind" != walker ] || answered=$calls
  if [ ${#alone[@]} -eq 0 ] || [ ${#read[@]} -eq 0 ]; then
    echo "$name+$kind: the program gave no result"
    summary "$name with a $kind" "-" - - - "NO RESULT"
    failed=1
    return
  fi
  a=$(median "${alone[@]}"); r=$(median "${read[@]}")
  ratio=$(calc "$r / $a")
  if is "$ratio > 1.3" || [ "${answered:-0}" -lt 1 ]; then verdict=MISSED; missed; fi
  [ "$SMOKE" != 1 ] || verdict="-"
  if [ "$kind" = walker ]; then
    what="$calls calls answered, $reads whole walks, the longest $longest ms; the longest value $value, text $text"
  elif [ "$kind" = peeker ]; then
    what="${reads:-0} rounds of each child's text length and first 4,096 characters, the longest ${longest:-0} ms"
  else
    what="${reads:-0} reads of the status bar, the longest ${longest:-0} ms"
  fi
  printf '%-12s %8.3f %8.3f %7.2f %8s %6.0fms   (with a %s / alone; %s)\n' "$name+$kind" "$r" "$a" "$ratio" - "$ms" \
    "$kind" "$what"
  summary "$name with a $kind, $(size_mb "$file")" "$(printf '%.3f s' "$r")" "alone $(printf '%.3f s' "$a")" \
    "$(printf '%.2f' "$ratio")" "<=1.30" "$verdict"
  local held=ok
  if is "$ms > 250"; then held=MISSED; missed; fi
  [ "$SMOKE" != 1 ] || held=-
  summary "$name with a $kind: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$held"
}

# esc_row NAME FILE: the command with Esc pressed (posted to the editor, as the keyboard puts it there)
# six tenths of the way through its result going in, as timed by a run without it.
esc_row() {
  local name=$1 file=$2 out s at delay end ms same=yes verdict=ok label
  label="$name stopped while its result goes in, $(size_mb "$file")"
  out=$(run "$name" "$file"); s=$(get seconds "$out"); at=$(get landing_at "$out")
  if [ -z "$s" ] || [ -z "$at" ] || is "$at < 0"; then
    echo "$name+esc: the program gave no result"
    summary "$label" "-" - - - "NO RESULT"
    failed=1
    return
  fi
  delay=$(printf '%.0f' "$(calc "($s - $at) * 600")")
  out=$(run "$name" "$file" "esc $delay")
  end=$(get esc_to_end_ms "$out"); ms=$(get unanswered_ms "$out")
  if [ -z "$end" ]; then
    echo "$name+esc: the result went in before the Esc, or the program gave no result"
    summary "$label" "-" - - - "NO RESULT"
    failed=1
    return
  fi
  # The text as it was, and its undo history and saved state too.
  if ! cmp -s "$file" "$DATA/orvane.out" || [ "$(get can_undo "$out")" != 0 ] || [ "$(get can_redo "$out")" != 0 ] ||
     [ "$(get modified "$out")" != 0 ]; then
    same=NO; failed=1
  fi
  if is "$end > 1000" || is "$ms > 250"; then verdict=MISSED; missed; fi
  [ "$same" != NO ] || verdict="DIFFERS"
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (Esc %s ms into the result going in; from Esc to the end)\n' \
    "$name+esc" "$(calc "$end / 1000")" - - - "$ms" "$(get unanswered_at "$out")" - - "$same" "$verdict" "$delay"
  summary "$label: Esc to the end" "$(printf '%.0f ms' "$end")" - - "<=1000" "$verdict"
  summary "$label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
}

# json_line FILE BYTES SEED: one line of JSON of about BYTES bytes, an array of records nested a little.
json_line() {
  python3 - "$@" <<'PY'
import random, sys
path, total, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(seed)
words = ["alpha", "beta", "gamma", "delta", "Epsilon", "zeta", "Eta", "theta", "iota", "Kappa", "lambda", "mu"]
out, size, i = [], 0, 0
while size < total:
    r = '{"id":%d,"name":"%s","tags":["%s","%s"],"pos":{"x":%d,"y":%d},"value":%d.5}' % (
        i, random.choice(words), random.choice(words), random.choice(words), random.randrange(1000),
        random.randrange(1000), random.randrange(1000))
    out.append(r); size += len(r) + 1; i += 1
open(path, "w").write("[" + ",".join(out) + "]")
PY
}

# stop_rows NAME FILE: the command stopped with Esc early in its work (after three tenths of the time its
# result took to begin going in, in a run without Esc) and six tenths of the way through its result going
# in; each row: Esc to the command's end, the longest wait while it ran and the longest in the 3 s after.
stop_rows() {
  local name=$1 file=$2 out s at phase mode delay bound end ms after same verdict label
  out=$(run "$name" "$file"); s=$(get seconds "$out"); at=$(get landing_at "$out")
  if [ -z "$s" ] || [ -z "$at" ] || is "$at < 0"; then
    echo "$name+stop: the program gave no result"
    summary "$name stopped, $(size_mb "$file")" "-" - - - "NO RESULT"
    failed=1
    return
  fi
  for phase in work landing; do
    label="$name stopped while its $phase runs, $(size_mb "$file")"
    if [ "$phase" = work ]; then
      mode=escwork; delay=$(printf '%.0f' "$(calc "$at * 300")"); bound=500
    else
      mode=escland; delay=$(printf '%.0f' "$(calc "($s - $at) * 600")"); bound=1000
    fi
    out=$(run "$name" "$file" "$mode $delay")
    end=$(get esc_to_end_ms "$out"); ms=$(get unanswered_ms "$out"); after=$(get after_unanswered_ms "$out")
    if [ -z "$end" ] || [ -z "$after" ]; then
      echo "$name+stop ($phase): the command ended before the Esc, or the program gave no result"
      summary "$label" "-" - - - "NO RESULT"
      failed=1
      continue
    fi
    same=yes
    if ! cmp -s "$file" "$DATA/orvane.out" || [ "$(get can_undo "$out")" != 0 ] || [ "$(get can_redo "$out")" != 0 ] ||
       [ "$(get modified "$out")" != 0 ]; then
      same=NO; failed=1
    fi
    verdict=ok
    if is "$end > $bound" || is "$ms > 250" || is "$after > 250"; then verdict=MISSED; missed; fi
    [ "$same" != NO ] || verdict="DIFFERS"
    printf '%-12s %8.3f %8s %7s %8s %6.0fms %6s %9s %8s %5s %s   (Esc %s ms into the %s; from Esc to the end; %.0f ms the longest wait in the 3 s after)\n' \
      "+stop $phase" "$(calc "$end / 1000")" - - - "$ms" - - - "$same" "$verdict" "$delay" "$phase" "$after"
    summary "$label: Esc to the end" "$(printf '%.0f ms' "$end")" - - "<=$bound" "$verdict"
    summary "$label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
    summary "$label: longest unanswered after the stop" "$(printf '%.0f ms' "$after")" - - "<=250" "$verdict"
  done
}

# no_result LABEL WHY: a row that gave nothing to judge.
no_result() {
  echo "$2"
  summary "$1" "-" - - - "NO RESULT"
  failed=1
}

# The document of the "130" rows: 5,000,000 lines of the same kind, a field longer (about 130 MB).
big_document() {
  [ -f "$DATA/doc130.txt" ] || python3 - "$DATA/doc130.txt" "$(smoke_or 5000000 60000)" <<'PY'
import random, sys
random.seed(13)
words = ["alpha", "beta", "gamma", "delta", "Epsilon", "zeta", "Eta", "theta", "iota", "Kappa", "lambda", "mu"]
with open(sys.argv[1], "w") as out:
    prev = None
    for i in range(int(sys.argv[2])):
        if prev is not None and i % 7 == 0:
            line = prev
        else:
            line = "%s,%05d %s,%d,%03d" % (random.choice(words), random.randrange(100000), random.choice(words),
                                           random.randrange(1000), random.randrange(1000))
            if i % 3 == 0:
                line += "   "
        out.write(line + "\n")
        prev = line
PY
  echo "$DATA/doc130.txt"
}

# big_row NAME COMMAND TOOL...: the command on the document of 130 MB, run to its end (its text compared
# with the tool's), then stopped by Esc four tenths of the way through.
big_row() {
  local name=$1 command=$2 file out s ms at end escms after same=yes kept verdict=ok escverdict=ok delay label
  shift 2
  file=$(big_document)
  label="$name, $(( $(wc -l < "$file") )) lines ($(size_mb "$file"))"
  "$@" < "$file" > "$DATA/tool.out"
  out=$(run "$command" "$file" "settle 1500")
  s=$(get seconds "$out"); ms=$(get unanswered_ms "$out"); at=$(get unanswered_at "$out")
  [ -n "$s" ] || { no_result "$label" "$name: the program gave no result"; return; }
  cmp -s "$DATA/tool.out" "$DATA/orvane.out" || { same=NO; failed=1; }
  delay=$(printf '%.0f' "$(calc "$s * 400")")
  out=$(run "$command" "$file" "escwork $delay")
  end=$(get esc_to_end_ms "$out"); escms=$(get unanswered_ms "$out"); after=$(get after_unanswered_ms "$out")
  [ -z "$after" ] || ! is "$after > $escms" || escms=$after
  [ -n "$end" ] || { no_result "$label: Esc to the end" "$name+esc: the command ended before the Esc, or gave no result"; return; }
  # The text as it was, its undo history and saved state too, and the view where it stood.
  kept=$(get place_kept "$out")
  if ! cmp -s "$file" "$DATA/orvane.out" || [ "$(get can_undo "$out")" != 0 ] || [ "$(get can_redo "$out")" != 0 ] ||
     [ "$(get modified "$out")" != 0 ] || [ "$kept" != 1 ]; then
    escverdict=DIFFERS; failed=1
  fi
  if is "$ms > 250"; then verdict=MISSED; missed; fi
  [ "$same" != NO ] || verdict=DIFFERS
  if [ "$escverdict" = ok ] && { is "$end > 500" || is "$escms > 250"; }; then escverdict=MISSED; missed; fi
  [ "$SMOKE" != 1 ] || { [ "$verdict" = DIFFERS ] || verdict=-; [ "$escverdict" = DIFFERS ] || escverdict=-; }
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (run to its end, the loop 1.5 s after)\n' \
    "$name" "$s" - - - "$ms" "$at" - - "$same" "$verdict"
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6s %9s %8s %5s %s   (Esc %s ms into it; from Esc to the end)\n' \
    "$name+esc" "$(calc "$end / 1000")" - - - "$escms" - - - "$([ "$kept" = 1 ] && echo yes || echo NO)" \
    "$escverdict" "$delay"
  summary "$label" "$(printf '%.3f s' "$s")" - - - "$verdict"
  summary "$label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
  summary "$label: Esc to the end" "$(printf '%.0f ms' "$end")" - - "<=500" "$escverdict"
  summary "$label: longest unanswered with Esc" "$(printf '%.0f ms' "$escms")" - - "<=250" "$escverdict"
}

# end_row NAME COMMAND TOOL...: the command on the document of 130 MB run to its end (its text compared with
# the tool's), the program's loop 1.5 s after it: the longest wait, the end of the command among it.
end_row() {
  local name=$1 command=$2 file out s ms at same=yes verdict=ok label
  shift 2
  file=$(big_document)
  label="$name, $(( $(wc -l < "$file") )) lines ($(size_mb "$file"))"
  "$@" < "$file" > "$DATA/tool.out"
  out=$(run "$command" "$file" "settle 1500")
  s=$(get seconds "$out"); ms=$(get unanswered_ms "$out"); at=$(get unanswered_at "$out")
  [ -n "$s" ] || { no_result "$label" "$name: the program gave no result"; return; }
  cmp -s "$DATA/tool.out" "$DATA/orvane.out" || { same=NO; failed=1; }
  if is "$ms > 250"; then verdict=MISSED; missed; fi
  [ "$same" != NO ] || verdict=DIFFERS
  [ "$SMOKE" != 1 ] || [ "$verdict" = DIFFERS ] || verdict=-
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (run to its end, the loop 1.5 s after)\n' \
    "$name" "$s" - - - "$ms" "$at" - - "$same" "$verdict"
  summary "$label" "$(printf '%.3f s' "$s")" - - - "$verdict"
  summary "$label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
}

# undo_row NAME COMMAND: Undo and Redo of the command on the document of 130 MB, then its Undo stopped.
undo_row() {
  local name=$1 command=$2 file out s ms rs rms ok verdict=ok escverdict=ok delay end escms kept label
  file=$(big_document)
  label="$name, Undo and Redo of $command, $(( $(wc -l < "$file") )) lines ($(size_mb "$file"))"
  out=$(run "$command" "$file" undo)
  s=$(get undo_seconds "$out"); ms=$(get undo_unanswered_ms "$out")
  rs=$(get redo_seconds "$out"); rms=$(get redo_unanswered_ms "$out")
  [ -n "$s" ] && [ -n "$rs" ] || { no_result "$label" "$name: the program gave no result"; return; }
  ok="$(get undo_text "$out")$(get undo_place "$out")$(get redo_text "$out")$(get redo_place "$out")"
  # The short form's step is small, undone as the control undoes it (the caret where the change was):
  # its text alone is judged.
  if [ "$SMOKE" = 1 ]; then
    [ "${ok:0:1}${ok:2:1}" = 11 ] || { verdict=DIFFERS; failed=1; }
  else
    [ "$ok" = 1111 ] || { verdict=DIFFERS; failed=1; }
  fi
  if [ "$verdict" = ok ] && { is "$ms > 250" || is "$rms > 250"; }; then verdict=MISSED; missed; fi
  [ "$SMOKE" != 1 ] || [ "$verdict" = DIFFERS ] || verdict=-
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6s %9s %8s %5s %s   (Undo of %s; text, place: %s)\n' "$name" "$s" - - - "$ms" \
    - - - "${ok:0:2}" "$verdict" "$command" "${ok:0:2}"
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6s %9s %8s %5s %s   (its Redo; text, place: %s)\n' "  redo" "$rs" - - - "$rms" \
    - - - "${ok:2:2}" "$verdict" "${ok:2:2}"
  summary "$label: Undo" "$(printf '%.3f s' "$s")" - - - "$verdict"
  summary "$label: longest unanswered in Undo" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
  summary "$label: longest unanswered in Redo" "$(printf '%.0f ms' "$rms")" - - "<=250" "$verdict"
  # The short form's Undo is over before any Esc.
  [ "$SMOKE" != 1 ] || return 0
  delay=$(printf '%.0f' "$(calc "$s * 400")")
  out=$(run "$command" "$file" "undoesc $delay")
  end=$(get undo_esc_to_end_ms "$out"); escms=$(get undo_unanswered_ms "$out"); kept=$(get undo_esc_kept "$out")
  if [ -z "$end" ] || is "$end < 0"; then
    no_result "$label: Esc to the end" "$name+esc: the Undo ended before the Esc, or gave no result"
    return
  fi
  [ "$kept" = 1 ] || { escverdict=DIFFERS; failed=1; }
  if [ "$escverdict" = ok ] && { is "$end > 500" || is "$escms > 250"; }; then escverdict=MISSED; missed; fi
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6s %9s %8s %5s %s   (Esc %s ms into the Undo; from Esc to the end)\n' \
    "$name+esc" "$(calc "$end / 1000")" - - - "$escms" - - - "$([ "$kept" = 1 ] && echo yes || echo NO)" \
    "$escverdict" "$delay"
  summary "$label: Undo stopped, Esc to the end" "$(printf '%.0f ms' "$end")" - - "<=500" "$escverdict"
  summary "$label: Undo stopped, longest unanswered" "$(printf '%.0f ms' "$escms")" - - "<=250" "$escverdict"
}

# copy_row: Select All and Copy of the document of 130 MB.
copy_row() {
  local file out s ms same=yes verdict=ok label
  file=$(big_document)
  label="copy130, Select All and Copy, $(( $(wc -l < "$file") )) lines ($(size_mb "$file"))"
  out=$(run copy "$file" "settle 1500")
  s=$(get seconds "$out"); ms=$(get unanswered_ms "$out")
  [ -n "$s" ] || { no_result "$label" "copy130: the program gave no result"; return; }
  cmp -s "$file" "$DATA/orvane.out" || { same=NO; failed=1; }
  if is "$ms > 250"; then verdict=MISSED; missed; fi
  [ "$same" != NO ] || verdict=DIFFERS
  [ "$SMOKE" != 1 ] || [ "$verdict" = DIFFERS ] || verdict=-
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (the clipboard listener and the loop 1.5 s after)\n' \
    copy130 "$s" - - - "$ms" "$(get unanswered_at "$out")" - - "$same" "$verdict"
  summary "$label" "$(printf '%.3f s' "$s")" - - - "$verdict"
  summary "$label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
  [ "$SMOKE" != 1 ] || return 0
  out=$(run copyown "$file" "settle 1500")
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (the editing control'"'"'s own Copy, as before: not judged)\n' \
    copyown "$(get seconds "$out")" - - - "$(get unanswered_ms "$out")" "$(get unanswered_at "$out")" - - - -
}

# save_row: File > Save of the document of 130 MB, changed, over its file.
save_row() {
  local file out s ms same=yes verdict=ok label
  file=$(big_document)
  cp "$file" "$DATA/save.txt"
  label="save130, File > Save, $(( $(wc -l < "$file") )) lines ($(size_mb "$file"))"
  out=$(run save "$DATA/save.txt" "settle 1500")
  s=$(get seconds "$out"); ms=$(get unanswered_ms "$out")
  [ -n "$s" ] || { no_result "$label" "save130: the program gave no result"; return; }
  cmp -s "$file" "$DATA/save.txt" && [ "$(get modified "$out")" = 0 ] || { same=NO; failed=1; }
  rm -f "$DATA/save.txt"
  if is "$ms > 250"; then verdict=MISSED; missed; fi
  [ "$same" != NO ] || verdict=DIFFERS
  [ "$SMOKE" != 1 ] || [ "$verdict" = DIFFERS ] || verdict=-
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (the file the same bytes, the document saved; the loop 1.5 s after)\n' \
    save130 "$s" - - - "$ms" "$(get unanswered_at "$out")" - - "$same" "$verdict"
  summary "$label" "$(printf '%.3f s' "$s")" - - - "$verdict"
  summary "$label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
}

# mark_row: Mark with the first style of the word at the caret, on one line of 150,000 of it (600 KB), in
# the window a new user has (Simple mode, the line wrapped). The same in a window of Advanced mode, where
# the line is not wrapped, is shown beside it and not judged: there the editing control draws every mark
# of the line at each painting of it, each through a bitmap of its own under Wine.
mark_row() {
  local file="$DATA/cat.txt" out s ms verdict=ok label nowrap count
  count=$(smoke_or 150000 10000)
  python3 -c 'import sys; open(sys.argv[1], "w").write("cat " * int(sys.argv[2]))' "$file" "$count"
  label="mark, $count occurrences on one line ($(size_mb "$file"))"
  out=$(TEXT_COMMANDS_BENCH_MODE=simple run mark "$file" "settle 1500")
  s=$(get seconds "$out"); ms=$(get unanswered_ms "$out")
  [ -n "$s" ] || { no_result "$label" "mark150k: the program gave no result"; return; }
  if is "$ms > 250"; then verdict=MISSED; missed; fi
  [ "$SMOKE" != 1 ] || verdict=-
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (Simple mode, wrapped; the loop 1.5 s after)\n' \
    "mark150k" "$s" - - - "$ms" "$(get unanswered_at "$out")" - - - "$verdict"
  summary "$label" "$(printf '%.3f s' "$s")" - - - "$verdict"
  summary "$label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
  [ "$SMOKE" != 1 ] || return 0
  nowrap=$(run mark "$file" "settle 1500")
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (Advanced mode, not wrapped: not judged)\n' \
    "mark150k-nw" "$(get seconds "$nowrap")" - - - "$(get unanswered_ms "$nowrap")" "$(get unanswered_at "$nowrap")" - - - -
}

# findall_row NAME COMMAND FILE [stop|after BASE]: Find All in the document, run to its end (the program's
# loop 1.5 s after it); with stop, stopped by Esc four tenths of the way through as well; with after, at
# most half a second longer than the command BASE on the same document.
findall_row() {
  local name=$1 command=$2 file=$3 out s ms end escms after verdict=ok escverdict=ok delay label notice base=
  label="$name, $(( $(wc -l < "$file") )) lines ($(size_mb "$file"))"
  if [ "${4:-}" = after ]; then base=$(get seconds "$(run "$5" "$file" "settle 1500")"); fi
  out=$(run "$command" "$file" "settle 1500")
  s=$(get seconds "$out"); ms=$(get unanswered_ms "$out"); notice=$(echo "$out" | sed -n 's/^notice //p')
  [ -n "$s" ] || { no_result "$label" "$name: the program gave no result"; return; }
  if is "$ms > 250"; then verdict=MISSED; missed; fi
  if [ -n "$base" ]; then
    notice="$notice $(printf '%.3f s without the lines held' "$base")"
    if is "$s > $base + 0.5"; then verdict=MISSED; missed; fi
  fi
  [ "$SMOKE" != 1 ] || verdict=-
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6.2f %9s %8s %5s %s   (run to its end, the loop 1.5 s after: %s)\n' \
    "$name" "$s" - - - "$ms" "$(get unanswered_at "$out")" - - - "$verdict" "$notice"
  summary "$label" "$(printf '%.3f s' "$s")" - - - "$verdict"
  summary "$label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=250" "$verdict"
  [ "${4:-}" = stop ] || return 0
  delay=$(printf '%.0f' "$(calc "$s * 400")")
  out=$(run "$command" "$file" "escwork $delay")
  end=$(get esc_to_end_ms "$out"); escms=$(get unanswered_ms "$out"); after=$(get after_unanswered_ms "$out")
  notice=$(echo "$out" | sed -n 's/^notice //p')
  [ -z "$after" ] || ! is "$after > $escms" || escms=$after
  [ -n "$end" ] || { no_result "$label: Esc to the end" "$name+esc: the search ended before the Esc, or gave no result"; return; }
  if is "$end > 500" || is "$escms > 250"; then escverdict=MISSED; missed; fi
  [ "$SMOKE" != 1 ] || escverdict=-
  printf '%-12s %8.3f %8s %7s %8s %6.0fms %6s %9s %8s %5s %s   (Esc %s ms into it; from Esc to the end: %s)\n' \
    "$name+esc" "$(calc "$end / 1000")" - - - "$escms" - - - - "$escverdict" "$delay" "$notice"
  summary "$label: Esc to the end" "$(printf '%.0f ms' "$end")" - - "<=500" "$escverdict"
  summary "$label: longest unanswered with Esc" "$(printf '%.0f ms' "$escms")" - - "<=250" "$escverdict"
}

# oneline_row NAME BYTES: one line of about BYTES bytes of plain words (2 MB in the short form), opened as
# the user opens it, then each step given to the window as the user gives it, the program's loop run
# until the window rests: Ctrl+End, a letter typed at the end and its Undo, back to its tab from another,
# Split View on and off, Word Wrap on and off and Split View again, Uppercase of all of it and its Undo.
# Each step: the seconds until the window rested and the longest a message sent to it waited, at most
# 1000 ms (the editing control lays such a line out whole, in one step). The "layout" step, not judged,
# is the floor they are measured against: the editing control's own layout of the whole line, once.
ONELINE_STEPS=(show layout end type undo tab split unsplit wrap unwrap split unsplit upper undo)
oneline_row() {
  local name=$1 bytes file out step s ms verdict label
  bytes=$(smoke_or "$2" 2000000)
  file="$DATA/$name.txt"
  python3 -c 'import sys; n = int(sys.argv[2]); w = b"word(12345) "; open(sys.argv[1], "wb").write((w * (n // len(w) + 1))[:n])' \
    "$file" "$bytes"
  label="one line of $(size_mb "$file")"
  out=$(wine "$ORVANE_BUILD/bench/text_commands_bench.exe" oneline "$(windows_path "$file")" "${ONELINE_STEPS[@]}" 2>/dev/null |
    tr -d '\r' | grep '^step ' || true)
  rm -f "$file"
  [ -n "$out" ] || { no_result "$label" "$name: the program gave no result"; return; }
  while read -r _ step _ s _ ms _; do
    verdict=ok
    if [ "$SMOKE" = 1 ] || [ "$step" = layout ]; then verdict=-
    elif is "$ms > 1000"; then verdict=MISSED; missed; fi
    printf '%-12s %8.3f %8s %7s %8s %6.0fms %6s %9s %8s %5s %s   (%s)\n' "$name" "$s" - - - "$ms" - - - - "$verdict" "$step"
    summary "$step, $label: longest unanswered" "$(printf '%.0f ms' "$ms")" - - "<=1000" "$verdict"
  done <<< "$out"
}

for r in "${ROWS[@]}"; do
  case $r in
    "") ;;
    formatjson+esc)
      # One line of JSON of about 52 MB, of records nested a little deeper: a result of many lines.
      [ -f "$DATA/big.json" ] || json_line "$DATA/big.json" 52000000 11
      esc_row formatjson "$DATA/big.json" ;;
    formatjson130+stop)
      # The same of about 130 MB, the largest documents users open.
      [ -f "$DATA/huge.json" ] || json_line "$DATA/huge.json" 130000000 13
      stop_rows formatjson "$DATA/huge.json" ;;
    sort+reader) LC_ALL=C reader_row sort "$DOC" ;;
    trim+reader) reader_row trim "$DOC" ;;
    trim+peeker) reader_row trim "$DOC" peeker ;;
    replacebig+reader) reader_row replacebig "$BIG" ;;
    sort+walker) LC_ALL=C reader_row sort "$DOC" walker ;;
    trim+walker) reader_row trim "$DOC" walker ;;
    replaceregex+walker) reader_row replaceregex "$DOC" walker ;;
    sort130) LC_ALL=C big_row sort130 sort sort -s ;;
    replace130) big_row replace130 replaceletter sed 's/a/A/g' ;;
    upper130) big_row upper130 upper tr a-z A-Z ;;
    sortci130) LC_ALL=C end_row sortci130 sortci sort -s -f ;;
    reverse130) end_row reverse130 reverse tac ;;
    replaceregex130) end_row replaceregex130 replaceregex sed -E 's/[0-9]{5}/N/g' ;;
    filterregex130) end_row filterregex130 filterregex grep -E '[0-9]{5} b' ;;
    undo130) undo_row undo130 sort ;;
    undofilter130) undo_row undofilter130 filterregex ;;
    copy130) copy_row ;;
    save130) save_row ;;
    mark150k) mark_row ;;
    findall130) findall_row findall130 findall "$(big_document)" stop ;;
    findallci130) findall_row findallci130 findallci "$(big_document)" stop ;;
    findallagain) TEXT_COMMANDS_BENCH_HELD=$(smoke_or 200000 2000) findall_row findallagain findallagain "$DOC" after findall ;;
    oneline50) oneline_row oneline50 50000000 ;;
    oneline130) oneline_row oneline130 130000000 ;;
    floor) row floor "$DOC" no cat ;;
    floorbig) row floorbig "$BIG" no cat ;;
    sort) LC_ALL=C row sort "$DOC" yes sort -s ;;
    sortdesc) LC_ALL=C row sortdesc "$DOC" yes sort -s -r ;;
    sortci) LC_ALL=C row sortci "$DOC" yes sort -s -f ;;
    sortlength) row sortlength "$DOC" yes bash -c "awk '{ print length(\$0) \"\\t\" \$0 }' | LC_ALL=C sort -s -n -k1,1 | cut -f2-" ;;
    reverse) row reverse "$DOC" yes tac ;;
    shuffle) row shuffle "$DOC" no shuf ;;
    dedupe) row dedupe "$DOC" yes awk '!seen[$0]++' ;;
    uniq) row uniq "$DOC" yes uniq ;;
    trim) row trim "$DOC" yes sed 's/[ \t]*$//' ;;
    eolspace) row eolspace "$DOC" no tr '\n' ' ' ;;
    upper) row upper "$DOC" yes tr a-z A-Z ;;
    base64) row base64 "$DOC" yes base64 -w0 ;;
    hex) row hex "$DOC" no od -An -v -tx1 ;;
    unwrap) row unwrap "$DOC" no tr '\n' ' ' ;;
    filter) row filter "$DOC" yes grep -F beta ;;
    filterregex) row filterregex "$DOC" yes grep -E '[0-9]{5} b' ;;
    number) row number "$DOC" yes nl -ba -w1 -s "$(printf '\t')" ;;
    column) row column "$DOC" yes awk '{ print NR $0 }' ;;
    csvalign) row csvalign "$DOC" no column -s, -t -o, ;;
    formatjson) row formatjson "$JSON" no python3 -m json.tool ;;
    replace) row replace "$DOC" yes sed 's/beta/BETA!/g' ;;
    replacebig) row replacebig "$BIG" yes sed 's/beta/BETA!/g' ;;
    replaceregex) row replaceregex "$DOC" yes sed -E 's/[0-9]{5}/N/g' ;;
    *) echo "no row $r"; failed=1 ;;
  esac
done
cat <<EOF
(Seconds. orvane: the command in a real window under Wine, from its start to its text in the document;
 tool: the best of $RUNS native run(s) of the outside tool on the same file; ratio: orvane / tool (at
 most 3); floor x: orvane / the floor row, Wine's own floor: the whole text copied out of the editing
 control and a changed copy put back in pieces while the window answers. answer: the longest a message
 sent to the window waited meanwhile (at most 250 ms), at: when that wait began, in seconds from the
 command's start. mem+/text: what the process held at most while the
 command ran beyond what it held before, as a multiple of the larger text, the document before or after
 (at most 4); mem/text: all it held then, the document itself, its styles and Wine's own share included. same: the two texts agree byte for
 byte (- where the tool's text means something else). "ok (3 x tool + floor N)": above 3 times the
 tool, within 3 times the tool plus Wine's floor, N seconds. The "+reader" rows: the
 command while another thread reads the window as screen readers do, the "+walker" rows while one
 walks the whole window again and again, and the "+peeker" row while one asks every child's text length
 and start every 50 ms, against the command alone, medians of $READER_RUNS alternate runs
 each (at most 1.3 times), with the longest a message sent to the window waited in those runs.)
EOF
exit "$failed"
