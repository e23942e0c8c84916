#!/usr/bin/env bash
# The large-file engine benchmark: large-file mode's operations on a generated log of at least 1 GiB, each
# row beside the native tool that does the same job, on the same file in the same run.
#   bench/large_bench.sh [MiB] [ROW...]   (default 1024 and every row; bench/run.sh runs it too; REPEAT=n
#                                        for other than 3 runs)
#
# Orvane's side runs in bench/LargeBench.exe under Wine and times the operation alone, inside the program;
# the reference tools run natively and are timed as whole commands. Both read a warm cache, and each time
# is the best of REPEAT runs.
#
# Adding a row (the program's side is described at the top of bench/LargeBench.cpp): write a function
# row_NAME below that
#   - times the reference tool on the same file with `timed TOOL ARGS...` (the time lands in $seconds),
#   - runs the engine with `bench_row NAME FILE [--option value]...` (`value KEY` reads its results),
#   - checks that both results agree (on a difference it prints why, with "DIFFER" in the row's note, and
#     sets failed=1),
#   - prints its table line with `print_row` (which prints its line of bench/run.sh's summary too) and,
#     when it has more to say, adds lines to `notes`;
# then append NAME to ROWS. The files are $LOG (LF endings) and $CRLF (the same lines with CR LF endings,
# empty when the disk had no room for it). In the short form (ORVANE_BENCH_SMOKE=1, bench/lib.sh) the log
# is 4 MiB and each operation runs once: a row must work on that too.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
# The short form: a log of 4 MiB (large-file mode is set to start at 1 MiB), one run, a small tree.
MIB=${1:-$(smoke_or 1024 4)}
REPEAT=${REPEAT:-$(smoke_or 3 1)}
FILES=${FILES:-$(smoke_or 30000 200)}
FILTER_SLICE_MB=${FILTER_SLICE_MB:-$(smoke_or 300 2)}
ROWS=(count page level filter files search largefilter filterwindow steps)
[ $# -le 1 ] || ROWS=("${@:2}")

gib() { awk -v b="$1" 'BEGIN { printf "%.2f GiB", b / 1073741824 }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }

# Free disk before anything else: the log (and its CR LF copy) go beside the build and are removed at the end.
mkdir -p "$ORVANE_BUILD"
free=$(df -B1 --output=avail "$ORVANE_BUILD" | tail -n1 | tr -d ' ')
need=$(( (MIB + 64) * 1048576 ))
need_crlf=$(( (MIB * 105 / 100 + 64) * 1048576 ))  # one more byte on lines of about 100 bytes
if [ "$free" -lt "$need" ]; then
  echo "Not enough free disk for the large-file benchmark: its $MIB MiB log needs about $(gib "$need") in $ORVANE_BUILD," \
       "and $(gib "$free") are free. Nothing was run."
  exit 1
fi
with_crlf=yes
[ "$free" -ge $(( need + need_crlf )) ] || with_crlf=no
# Only the line count reads the CR LF copy.
crlf_note="none, too little free disk"
case " ${ROWS[*]} " in *" count "*) ;; *) with_crlf=no crlf_note="none, no row reads it" ;; esac

bench_build LargeBench
EXE="$ORVANE_BUILD/bench/LargeBench.exe"
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/large-bench.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT

LOG="$DATA/log.txt"
CRLF=""
[ "$with_crlf" = no ] || CRLF="$DATA/log-crlf.txt"
start=$(date +%s%N)
made=$(bench_wine "$EXE" make "$(windows_path "$LOG")" "$MIB" ${CRLF:+"$(windows_path "$CRLF")"} | tr -d '\r')
made_s=$(awk -v n="$(( $(date +%s%N) - start ))" 'BEGIN { printf "%.1f", n / 1e9 }')

# timed COMMAND...: the best wall time of REPEAT runs of the whole command, in $seconds. The output goes
# to a file: GNU grep whose output is /dev/null stops at the first match, even with -c.
timed() {
  local best="" s t
  for _ in $(seq "$REPEAT"); do
    s=$(date +%s%N)
    "$@" >"$DATA/reference.out"
    t=$(( $(date +%s%N) - s ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  seconds=$(awk -v n="$best" 'BEGIN { printf "%.3f", n / 1e9 }')
}
# bench_row NAME FILE [--option value]...: runs one row of the program; its "key value" lines in $out.
bench_row() {
  local name=$1 file=$2
  shift 2
  out=$(bench_wine "$EXE" "$name" "$(windows_path "$file")" --repeat "$REPEAT" "$@" | tr -d '\r')
}
value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$out"; }
# print_row ROW OPERATION FILE ORVANE_SECONDS TOOL TOOL_SECONDS TARGET_RATIO NOTE (TARGET_RATIO "-": none set);
# the row's summary line too (a note that says the results differ is its verdict).
print_row() {
  local ratio verdict target
  ratio=$(awk -v a="$4" -v b="$6" 'BEGIN { printf "%.2f", a / b }')
  if [ "$7" = - ]; then
    verdict=- target=-
  else
    verdict=$(awk -v r="$ratio" -v t="$7" 'BEGIN { print (r <= t ? "ok" : "SLOWER") }') target="<=$7"
  fi
  printf '%-3s %-24s %-6s %9.3f  %-10s %9.3f  %6s  %6s  %-6s %s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$ratio" "$target" \
    "$verdict" "$8"
  summary "$2, $3, $MIB MiB" "$(printf '%.3f s' "$4")" "$(printf '%s %.3f s' "$5" "$6")" "$ratio" "$target" \
    "$(case $8 in *DIFFER*) echo "RESULT DIFFERS" ;; esac)"
}

# Row 1: the background line count against wc -l. The count includes the empty line after the final LF.
row_count() {
  local variant file wc_lines wc_s lines note size
  local threads="" hardware="" whole_ws="" whole_private=""
  for variant in LF "CR LF"; do
    file=$LOG
    [ "$variant" = LF ] || file=$CRLF
    if [ -z "$file" ]; then
      printf '%-3s %-24s %-6s (skipped: no room on the disk for the CR LF copy)\n' 1 "background line count" "CR LF"
      continue
    fi
    cat "$file" >/dev/null  # warm
    wc_lines=$(wc -l <"$file")
    timed wc -l "$file"
    wc_s=$seconds
    bench_row count "$file"
    lines=$(value lines)
    if [ "$lines" = "$(( wc_lines + 1 ))" ]; then
      note="$lines lines = wc -l + 1"
    else
      note="COUNT DIFFERS: $lines lines, wc -l says $wc_lines"
      failed=1
    fi
    print_row 1 "background line count" "$variant" "$(value seconds)" "wc -l" "$wc_s" 1.20 "$note"
    if [ "$variant" = LF ]; then
      threads=$(value threads) hardware=$(value hardware_threads)
      whole_ws=$(value peak_working_set) whole_private=$(value peak_private)
    fi
  done
  size=$(stat -c %s "$LOG")
  bench_row count "$LOG" --limit $(( size / 4 ))
  notes+=("row 1: $threads counting threads ($hardware hardware threads, half of them, at most 4)")
  local quarter="working set $(mib "$(value peak_working_set)"), private $(mib "$(value peak_private)")"
  notes+=("row 1: peak memory of the process counting the whole log ($(gib "$size")): working set $(mib "$whole_ws"), private $(mib "$whole_private"); counting its first quarter ($(gib $(( size / 4 )))): $quarter")
}

# Row 2: opening in large-file mode, from asking for the document to its first window of 3000 lines,
# against head reading the same lines; then paging through the whole file in Fill steps against cat
# reading it. The memory after paging must not grow with the file: the whole log against its first
# quarter, beside the count's own peak of row 1.
row_page() {
  local head_s cat_s whole_ws whole_private quarter_ws grow note
  cat "$LOG" >/dev/null  # warm
  timed head -n 3000 "$LOG"
  head_s=$seconds
  bench_row page "$LOG"
  print_row 2 "open to first window" LF "$(value open_seconds)" "head -n3000" "$head_s" - \
    "$(value first_window_lines) lines shown"
  timed cat "$LOG"
  cat_s=$seconds
  print_row 2 "page start to end" LF "$(value page_seconds)" "cat" "$cat_s" - \
    "$(value page_steps) fills, window at most $(mib "$(value largest_window_bytes)")"
  whole_ws=$(value peak_working_set) whole_private=$(value peak_private)
  bench_row page "$LOG" --limit $(( $(stat -c %s "$LOG") / 4 )) --repeat 1
  quarter_ws=$(value peak_working_set)
  grow=$(( whole_ws - quarter_ws ))
  note="row 2: peak memory after paging the whole log: working set $(mib "$whole_ws"), private $(mib "$whole_private"); its first quarter: working set $(mib "$quarter_ws")"
  if [ "$grow" -gt $(( 16 * 1048576 )) ]; then
    note+="; MEMORY GROWS WITH THE FILE by $(mib "$grow")"
    failed=1
  else
    note+="; the same within $(mib "${grow#-}"), so bounded"
  fi
  notes+=("$note")
}

# Row 3: logs::LevelOf on every line, one thread, against grep -c ERROR. The generated log writes
# "ERROR" only as the level word, so the error lines counted by both must be the same. No target: the
# line filter's minimum level and large-file mode's level filter run it on every worker, and their
# rows measure what that gives.
row_level() {
  local grep_count grep_s note
  cat "$LOG" >/dev/null  # warm
  grep_count=$(grep -c ERROR "$LOG")
  timed grep -c ERROR "$LOG"
  grep_s=$seconds
  bench_row level "$LOG"
  if [ "$(value errors)" = "$grep_count" ]; then
    note="$(value errors) error lines = grep -c; $(awk -v m="$(value mb_per_s)" 'BEGIN { printf "%.0f", m }') MB/s"
  else
    note="ERROR LINES DIFFER: $(value errors), grep -c says $grep_count"
    failed=1
  fi
  print_row 3 "LevelOf, one thread" LF "$(value seconds)" "grep -c" "$grep_s" - "$note"
  notes+=("row 3: $(value lines) lines through logs::LevelOf on one thread; the line filter runs it on every worker")
}

# Row 4: the line filter's matcher (a literal, Show matching, match case) through its pool in 2 MiB
# chunks as a pass feeds it, against grep -c -F and rg -c -F: the shown lines must be grep's count, and
# the target is 1.5 x grep's time. Then the longest apply slice while a hidden editing control filters
# a document of the log's first 300 MB (FILTER_SLICE_MB), beside the 12 ms a slice may take.
row_filter() {
  local needle=${FILTER_NEEDLE:-timeout} grep_count grep_s rg_s note slice_mb=$FILTER_SLICE_MB
  cat "$LOG" >/dev/null  # warm
  grep_count=$(grep -c -F -e "$needle" "$LOG")
  timed grep -c -F -e "$needle" "$LOG"
  grep_s=$seconds
  bench_row filter "$LOG" --needle "$needle" --slice-mb "$slice_mb"
  if [ "$(value shown)" = "$grep_count" ]; then
    note="$(value shown) lines shown = grep -c -F; $(value threads) threads ($(value hardware_threads) hardware threads)"
  else
    note="SHOWN LINES DIFFER: $(value shown), grep -c -F says $grep_count"
    failed=1
  fi
  print_row 4 "filter literal (pool)" LF "$(value seconds)" "grep -c -F" "$grep_s" 1.50 "$note"
  if command -v rg >/dev/null; then
    timed rg -c -F -e "$needle" "$LOG"
    rg_s=$seconds
    print_row 4 "filter literal (pool)" LF "$(value seconds)" "rg -c -F" "$rg_s" - "rg counts $(rg -c -F -e "$needle" "$LOG")"
  else
    notes+=("row 4: rg (Debian's ripgrep) is not installed: no rg comparison")
  fi
  notes+=("row 4: $(value lines) lines; one thread scans the file in $(value one_thread_seconds) s")
  notes+=("row 4: longest apply slice $(awk -v m="$(value longest_slice_ms)" 'BEGIN { printf "%.1f", m }') ms, the first one included, where the control sets up hiding for every line; longest of the others $(awk -v m="$(value longest_later_slice_ms)" 'BEGIN { printf "%.1f", m }') ms (a slice ends at 12 ms, the clock read every 512 lines), over $(value slices) slices while a hidden editing control filtered $(mib "$(value slice_document_bytes)") in $(value slice_pass_seconds) s, $(value slice_shown) lines shown")
}

# Row 5: Find in Files over a generated tree against `rg -l -F` with the same exclusions (none of the
# tree's names start with a dot, so hidden entries and the .git, .svn and .hg folders do not differ):
# the lists of files with hits must be equal. FILES (default 30000) sets the number of files, of about
# 10 KiB each; a file in 20 holds the needle, some only at their end.
row_files() {
  local tree="$DATA/tree" count=$FILES rg_s note ours theirs
  python3 - "$tree" "$count" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
random.seed(4)
words = ["alpha", "beta", "gamma", "delta", "\u00e9t\u00e9", "z\u00fcrich", "0123456789", "return", "value", "int"]
lines = [" ".join(random.choice(words) for _ in range(10)) + "\n" for _ in range(4000)]
for i in range(count):
    folder = os.path.join(root, f"d{i % 20}", f"sub{i % 10}")
    os.makedirs(folder, exist_ok=True)
    start = random.randrange(0, 3800)
    body = "".join(lines[start:start + 170])
    if i % 20 == 0:
        at = random.randrange(0, len(body)) if i % 40 else len(body)
        body = body[:at] + "quartz_needle" + body[at:]
    with open(os.path.join(folder, f"file{i}.txt"), "w", encoding="utf-8") as f:
        f.write(body)
PY
  local size
  size=$(du -sb "$tree" | cut -f1)
  (cd "$tree" && rg -l -F -uu quartz_needle . | sed 's|^\./||' | sort) > "$DATA/rg.list"
  timed rg -l -F -uu quartz_needle "$tree"
  rg_s=$seconds
  bench_row files "$tree" --needle quartz_needle --list "$(windows_path "$DATA/ours.list")"
  sort "$DATA/ours.list" > "$DATA/ours.sorted"
  ours=$(wc -l < "$DATA/ours.sorted") theirs=$(wc -l < "$DATA/rg.list")
  if cmp -s "$DATA/ours.sorted" "$DATA/rg.list"; then
    note="$ours files with hits = rg -l; $(value files_read) files read; Wine's floor $(awk -v s="$(value floor_seconds)" 'BEGIN { printf "%.3f", s }') s"
  else
    note="FILE LISTS DIFFER: $ours files, rg -l says $theirs"
    failed=1
  fi
  print_row 5 "find in files, tree" LF "$(value seconds)" "rg -l -F" "$rg_s" 2.00 "$note"
  notes+=("row 5: a tree of $count files in $(find "$tree" -type d | wc -l) folders, $(mib "$size"), UTF-8; Orvane walks, reads, decodes to UTF-16 and searches on one thread, rg on its own")
  notes+=("row 5: Wine's floor is the same listing and whole-file reads alone, under Wine, with nothing decoded or searched: what any program pays there before its first comparison")
  rm -rf "$tree"
}

# Row 6: Count of large-file search over the whole log (the search thread's Searcher, over the log's
# segments on the line count's threads) against rg and grep. Each needle occurs at most once a line, so
# the line counts of rg -c and grep -c equal the match counts; the literal count is also checked against
# rg --count-matches. The literal count's target is 1.2 x rg's time, the whole-word count's 1.5 x (rg -w);
# ignore case is compared with rg -i and has none; the regular expression ("\d{3,} ms$"), which a UTF-8
# log has matched in its raw bytes, in whole runs of lines where the pattern keeps within lines, has 1.5 x
# rg's time. The note says how each was searched: raw bytes (in whole runs of lines) or decoded.
# Peak memory: each run's, and the literal count over the log's first quarter beside the whole. Where the
# time goes: reading the log alone, as the search reads it, beside each row's time.
# Row 7: Filter Lines over the whole log in large-file mode (the filter's workers on 16 MiB segments,
# merged in file order), Show matching against grep -c -F and Hide matching against grep -v -c -F: the
# shown lines must equal grep's counts (neither counts an empty last line); the target is 1.5 x grep -c.
row_largefilter() {
  local needle=${FILTER_NEEDLE:-timeout} grep_count grep_s note
  for mode in show hide; do
    local flags=(-c -F) hide=0
    [ "$mode" = hide ] && flags=(-v -c -F) && hide=1
    cat "$LOG" >/dev/null  # warm
    grep_count=$(grep "${flags[@]}" -e "$needle" "$LOG" || true)
    timed grep "${flags[@]}" -e "$needle" "$LOG"
    grep_s=$seconds
    bench_row largefilter "$LOG" --needle "$needle" --hide "$hide"
    if [ "$(value shown)" = "${grep_count:-0}" ]; then
      note="$(value shown) of $(value lines) lines = grep ${flags[*]}; $(value threads) threads ($(value hardware_threads) hardware threads); $(value groups) groups"
    else
      note="SHOWN LINES DIFFER: $(value shown), grep ${flags[*]} says ${grep_count:-0}"
      failed=1
    fi
    print_row 7 "large-file filter, $mode matching" LF "$(value seconds)" "grep ${flags[*]}" "$grep_s" 1.50 "$note"
  done
  notes+=("row 7: peak working set of the filter run (Hide matching) $(mib "$(value peak_working_set)"), which holds only the groups and one 1 MiB buffer a worker")
}

# Row 8: Filter Lines on the log shown in a window, as the filter bar starts it, with the line count
# running beside it as after opening, while another thread sends the window WM_NULL every 50 ms, until
# every segment is merged (the time in the table) and the view's window of shown lines is gathered (in the
# notes). The shown lines must be grep -c -F's count; the target is that no message waits more than
# 250 ms meanwhile (the longest turn of the window's thread and its most reads of the file are in the
# notes). It runs twice: with a rare needle, as one kind of entry looked for in a log is (its lines lie
# far apart, a read each), and with the level ERROR, a line in nine (the index of shown lines grows to
# tens of megabytes at many gigabytes).
row_filterwindow() {
  local needle label grep_count grep_s note verdict
  cat "$LOG" >/dev/null  # warm
  for needle in "${WINDOW_NEEDLE:-ERROR [worker-07] latency=99}" "${WINDOW_DENSE_NEEDLE:-ERROR}"; do
    label="filter in a window"
    [ "$needle" = "${WINDOW_NEEDLE:-ERROR [worker-07] latency=99}" ] || label="dense filter in a window"
    grep_count=$(grep -c -F -e "$needle" "$LOG" || true)
    timed grep -c -F -e "$needle" "$LOG"
    grep_s=$seconds
    out=$(bench_wine "$EXE" filterwindow "$(windows_path "$LOG")" --needle "$needle" | tr -d '\r')
    if [ "$(value shown)" = "${grep_count:-0}" ]; then
      note="$(value shown) of $(value lines) lines = grep -c -F"
    else
      note="SHOWN LINES DIFFER: $(value shown), grep -c -F says ${grep_count:-0}"
      failed=1
    fi
    verdict=$(awk -v w="$(value longest_wait_ms)" 'BEGIN { print (w <= 250 ? "ok" : "SLOWER") }')
    [ "$SMOKE" = 1 ] && verdict=-
    [ "$verdict" != SLOWER ] || failed=1
    note+="; longest wait $(awk -v w="$(value longest_wait_ms)" 'BEGIN { printf "%.0f", w }') ms ($verdict, at most 250), $(value waits_over_250_ms) of $(value waits) over 250 ms"
    print_row 8 "$label" LF "$(value seconds)" "grep -c -F" "$grep_s" - "$note"
    notes+=("row 8 ($needle): the window's thread took at most $(awk -v t="$(value longest_turn_ms)" 'BEGIN { printf "%.0f", t }') ms for one message and read the file at most $(value most_reads_a_turn) times in one; the view's window of $(value window_lines) lines was gathered over its turns by $(value window_seconds) s")
  done
}

row_search() {
  local needle=${SEARCH_NEEDLE:-"worker-07]"} rg_s grep_s rg_count grep_count matches_count note kind
  local regex=${SEARCH_REGEX:-'\d{3,} ms$'} peaks="" over="" quarter_ws whole_ws beyond="" reading
  cat "$LOG" >/dev/null  # warm
  # one_search LABEL TARGET RG_ARGS -- ROW_OPTIONS...
  one_search() {
    local label=$1 target=$2 rg_args=() opts=()
    shift 2
    while [ "$1" != -- ]; do rg_args+=("$1"); shift; done
    shift
    opts=("$@")
    rg_count=$(rg -c "${rg_args[@]}" "$LOG" || true)
    timed rg -c "${rg_args[@]}" "$LOG"
    rg_s=$seconds
    bench_row search "$LOG" "${opts[@]}"
    if [ "$(value matches)" = "${rg_count:-0}" ]; then
      note="$(value matches) matches = rg -c"
    else
      note="COUNTS DIFFER: $(value matches), rg -c says ${rg_count:-0}"
      failed=1
    fi
    if [ "$(value raw_bytes)" = 1 ]; then
      note+="; raw bytes"
      [ "$(value whole_runs)" = 1 ] && note+=", in whole runs of lines"
    else
      note+="; decoded"
    fi
    print_row 6 "search count, $label" LF "$(value seconds)" "rg -c" "$rg_s" "$target" "$note"
    peaks+="$label $(mib "$(value peak_working_set)"); "
    if [ "$(value peak_working_set)" -gt $(( 64 * 1048576 )) ]; then
      over+="$label; "
      failed=1
    fi
    beyond+="$label $(awk -v a="$(value seconds)" -v r="$read_s" 'BEGIN { printf "%.3f", a - r }') s; "
  }
  read_s=0
  one_search "literal" 1.20 -F -e "$needle" -- --needle "$needle" --read 1
  read_s=$(value read_seconds)
  beyond="literal $(awk -v a="$(value seconds)" -v r="$read_s" 'BEGIN { printf "%.3f", a - r }') s; "
  reading="row 6: reading the log alone, nothing searched: $read_s s as the search reads it (ReadFile a megabyte at a time), $(value read_blocks_seconds) s in whole 8 MiB reads, $(value read_mapped_seconds) s through 8 MiB views of the file mapped and unmapped in turn"
  whole_ws=$(value peak_working_set)
  grep_count=$(grep -c -F -e "$needle" "$LOG" || true)
  timed grep -c -F -e "$needle" "$LOG"
  grep_s=$seconds
  matches_count=$(rg --count-matches -F -e "$needle" "$LOG" || true)
  if [ "$(value matches)" = "${grep_count:-0}" ] && [ "$(value matches)" = "${matches_count:-0}" ]; then
    note="$(value matches) = grep -c -F = rg --count-matches -F"
  else
    note="COUNTS DIFFER: $(value matches), grep -c -F says ${grep_count:-0}, rg --count-matches says ${matches_count:-0}"
    failed=1
  fi
  print_row 6 "search count, literal" LF "$(value seconds)" "grep -c -F" "$grep_s" - "$note"
  one_search "ignore case" 1.50 -i -F -e "${needle^^}" -- --needle "${needle^^}" --case 0
  one_search "whole word" 1.50 -w -F -e "${needle%]}" -- --needle "${needle%]}" --word 1
  one_search "regex" 1.50 -e "$regex" -- --needle "$regex" --regex 1
  # The plain pattern metered as every other shape is, beside.
  bench_row search "$LOG" --needle "$regex" --regex 1 --full-meter 1
  notes+=("row 6: the regex metered at every repeat, as a pattern that may run away is: $(awk -v a="$(value seconds)" -v b="$rg_s" 'BEGIN { printf "%.3f s, %.2f x rg -c", a, a / b }')")
  notes+=("$reading")
  notes+=("row 6: searching beyond that reading: $beyond")
  bench_row search "$LOG" --needle "$needle" --limit $(( $(stat -c %s "$LOG") / 4 )) --repeat 1
  quarter_ws=$(value peak_working_set)
  note="row 6: peak working set (at most 64 MiB each): ${peaks}literal over the first quarter $(mib "$quarter_ws")"
  [ -z "$over" ] || note+="; ABOVE 64 MiB: $over"
  if [ $(( whole_ws - quarter_ws )) -gt $(( 16 * 1048576 )) ]; then
    note+="; MEMORY GROWS WITH THE FILE"
    failed=1
  else
    note+="; bounded"
  fi
  notes+=("$note")
}

# Row 9: the five steps a user takes on a new log, in a window as File > Open shows it, each against the
# tools that answer the same question: open it and count its lines (wc -l), count a word (grep -c, rg -c),
# count it ignoring case (grep -ic, rg -ic), count a regular expression (grep -cE, rg -c) and filter on a
# level, "Errors only" (grep -c ERROR, rg -c ERROR: the log writes "ERROR" only as the level word). The
# counts are the Find dialog's Count, matches rather than lines: they are checked against grep -o. The
# target is each step at or below the tool's time, and the peak memory of the process, window and all,
# under 100 MiB. The total of the five steps is printed beside the tools' totals.
row_steps() {
  local word=${STEPS_WORD:-timeout} regex=${STEPS_REGEX:-'latency=[0-9]{4}ms'} note ours total_grep total_rg
  local ref_lines ref_word ref_case ref_regex ref_level wc_s g_word g_case g_regex g_level
  local r_word="" r_case="" r_regex="" r_level="" peak
  cat "$LOG" >/dev/null  # warm
  ref_lines=$(wc -l <"$LOG")
  ref_word=$(grep -o -F -e "$word" "$LOG" | wc -l)
  ref_case=$(grep -o -i -F -e "$word" "$LOG" | wc -l)
  ref_regex=$(grep -o -E -e "$regex" "$LOG" | wc -l)
  ref_level=$(grep -c -F ERROR "$LOG" || true)
  timed wc -l "$LOG"; wc_s=$seconds
  timed grep -c -F -e "$word" "$LOG"; g_word=$seconds
  timed grep -ic -F -e "$word" "$LOG"; g_case=$seconds
  timed grep -cE -e "$regex" "$LOG"; g_regex=$seconds
  timed grep -c -F ERROR "$LOG"; g_level=$seconds
  if command -v rg >/dev/null; then
    timed rg -c -F -e "$word" "$LOG"; r_word=$seconds
    timed rg -ic -F -e "$word" "$LOG"; r_case=$seconds
    timed rg -c -e "$regex" "$LOG"; r_regex=$seconds
    timed rg -c -F ERROR "$LOG"; r_level=$seconds
  else
    notes+=("row 9: rg (Debian's ripgrep) is not installed: no rg comparison")
  fi
  out=$(wine "$EXE" steps "$(windows_path "$LOG")" --repeat "$REPEAT" --word "$word" --regex "$regex" --level 4 | tr -d '\r')
  # check KEY REFERENCE WHAT: the step's result against the reference's, its note in $note.
  check() {
    if [ "$(value "$1")" = "$2" ]; then
      note="$(value "$1") $3"
    else
      note="RESULTS DIFFER: $(value "$1"), the reference says $2"
      failed=1
    fi
  }
  # step LABEL SECONDS TOOL TOOL_SECONDS [RG_SECONDS RG_TOOL]: the rows of a step, against grep (or wc) and rg.
  step() {
    print_row 9 "$1" LF "$2" "$3" "$4" 1.00 "$note"
    awk -v a="$2" -v b="$4" 'BEGIN { exit !(a <= b) }' || missed
    if [ -n "${5:-}" ]; then
      print_row 9 "$1" LF "$2" "$6" "$5" 1.00 "same run"
      awk -v a="$2" -v b="$5" 'BEGIN { exit !(a <= b) }' || missed
    fi
  }
  check lines "$(( ref_lines + 1 ))" "lines = wc -l + 1"
  step "open, count the lines" "$(value count_seconds)" "wc -l" "$wc_s"
  check word_matches "$ref_word" "matches of \"$word\" = grep -o"
  step "count a word" "$(value word_seconds)" "grep -c" "$g_word" "$r_word" "rg -c"
  check case_matches "$ref_case" "matches ignoring case = grep -o -i"
  step "count it ignoring case" "$(value case_seconds)" "grep -ic" "$g_case" "$r_case" "rg -ic"
  check regex_matches "$ref_regex" "matches of $regex = grep -o -E"
  step "count a regex" "$(value regex_seconds)" "grep -cE" "$g_regex" "$r_regex" "rg -c"
  check level_shown "$ref_level" "error lines shown = grep -c ERROR"
  step "filter on a level" "$(value level_seconds)" "grep -c" "$g_level" "$r_level" "rg -c"
  ours=$(awk -v a="$(value count_seconds)" -v b="$(value word_seconds)" -v c="$(value case_seconds)" \
             -v d="$(value regex_seconds)" -v e="$(value level_seconds)" 'BEGIN { printf "%.3f", a + b + c + d + e }')
  total_grep=$(awk -v a="$wc_s" -v b="$g_word" -v c="$g_case" -v d="$g_regex" -v e="$g_level" 'BEGIN { printf "%.3f", a + b + c + d + e }')
  note="wc -l, grep -c, grep -ic, grep -cE, grep -c"
  step "the five steps in all" "$ours" "wc+grep" "$total_grep"
  if [ -n "$r_word" ]; then
    total_rg=$(awk -v a="$wc_s" -v b="$r_word" -v c="$r_case" -v d="$r_regex" -v e="$r_level" 'BEGIN { printf "%.3f", a + b + c + d + e }')
    note="wc -l, then rg -c, rg -ic, rg -c, rg -c"
    step "the five steps in all" "$ours" "wc+rg" "$total_rg"
  fi
  peak=$(value peak_working_set)
  note="row 9: peak memory of the process after the five steps, its window included: working set $(mib "$peak"), private $(mib "$(value peak_private)"); the filter's record of the $(value level_shown) lines it shows holds $(mib "$(value level_record_bytes)")"
  if [ "$peak" -ge $(( 100 * 1048576 )) ]; then
    note+="; ABOVE 100 MiB"
    missed
  fi
  notes+=("$note")
}

failed=0
notes=()
echo "Large-file engine benchmark: a log of $(gib "$(stat -c %s "$LOG")") ($(awk '$1 == "lines" { print $2 }' <<<"$made") lines," \
     "time stamps, levels, words, some UTF-8), made in $made_s s; CR LF copy: $([ -n "$CRLF" ] && gib "$(stat -c %s "$CRLF")" || echo "$crlf_note")."
echo "Orvane: the operation alone, timed inside LargeBench.exe under Wine. Reference tools: whole native commands."
echo "Warm cache for both; best of $REPEAT runs each; ratio = Orvane / reference."
printf '%-3s %-24s %-6s %9s  %-10s %9s  %6s  %6s  %-6s %s\n' row operation file "Orvane s" reference "ref s" ratio target \
  result notes
for row in "${ROWS[@]}"; do "row_$row"; done
for note in "${notes[@]}"; do echo "$note"; done
exit "$failed"
