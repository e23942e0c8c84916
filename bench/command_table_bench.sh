#!/usr/bin/env bash
# Every command of the command table that acts on a document or its view, on the largest documents users
# open, as the user runs it in a real window: the program walks the table itself (text_commands_bench
# "table"), so a command added later is a row here without a change to this script; the rows it does not
# run it names, each with why. Before each command the whole text is selected where a selection matters
# (the caret stands in a word for the commands of the caret, ten thousand carets for Insert Blank Line,
# every line but the first or last for Move Line), and each dialog gets its default answer. Duplicate is
# run again with the whole text in a rectangle and with a word selected on every tenth line (its rows
# "Line.Duplicate[rectangle]" and "[words]").
#   bench/command_table_bench.sh [DOCUMENT...]      (default: text python line50 line130)
# DOCUMENT: text, 130 MB of about 1.48 million lines of words, numbers, commas, tabs and trailing blanks;
# python, a Python source file of 130 MB, for the commands whose work depends on the language (comments,
# folding, indentation, braces, formatting, the function list); line50 and line130, one line of 50 and
# 130 MB. COMMAND_TABLE_ONLY=NAME,NAME... runs only those rows (a name ending in a dot: its group);
# COMMAND_TABLE_MB=50 makes the documents of 130 MB of 50 MB instead.
# ORVANE_BENCH_SMOKE=1 runs the short form: documents of a few KB (no second one-line size), no target
# judged.
#
# Each row prints the command's dotted name, how long it ran, the longest time a message sent to the
# window waited for an answer meanwhile and in the 300 ms of the program's loop after it (a probe sends
# WM_NULL every 20 ms), and the number of those waits over 250 ms. A switch is run once more to turn it
# back (its "again" row). A command that changed the text has an Undo and a Redo row, which also say
# whether the text came back and the caret, the selections and the first visible line stood where they
# stood. A command of a quarter of a second or more is run again with Esc pressed four tenths of the way
# through: its "esc" row gives the time from the Esc to the command's end and whether the text, caret,
# selection and first visible line came back; for a command that cannot be stopped by design (a save),
# it says so and why, and whether the window answered and nothing was lost (the text, and the file
# saved whole: "back t/s"). Where an outside tool does the same work, the row gives
# its time on the same file in the same run and the ratio. The "floor" row is Wine's own floor on that
# document: the whole text copied out of the editing control and a changed copy put back in the pieces
# that keep the window answering, what any command that changes the whole text needs.
# Targets: no wait over 250 ms; at most 3 times the tool plus the floor; from Esc to the end at most
# 500 ms with everything back. A row missing one is printed MISSED. A row that holds the window (or
# runs) for CAP seconds (120, COMMAND_TABLE_CAP) is ended there and printed MISSED; the walk goes on
# after it in a new process.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# The short form runs one document of each kind, of a few KB, the loop after each command a moment.
DOCUMENTS=(text python line50 line130)
[ "$SMOKE" != 1 ] || DOCUMENTS=(text python line50)
[ $# -eq 0 ] || DOCUMENTS=("$@")
CAP=${COMMAND_TABLE_CAP:-$(smoke_or 120 30)}
SETTLE=$(smoke_or 300 0)
# COMMAND_TABLE_MB=50: the documents of 130 MB made of that size instead (a quicker full run).
MB=${COMMAND_TABLE_MB:-130}
ONLY=${COMMAND_TABLE_ONLY:-}
# The commands whose work depends on the language, run on the Python file.
LANGUAGE_ROWS="Edit.ToggleComment,Edit.BlockComment,Edit.Indent,Edit.Outdent,Edit.Complete,Fold.,Unfold.,Search.MatchingBrace,Search.SelectToBrace,Panel.FunctionList,Language.PlainText,View.FoldMargin,Format."

bench_build text_commands_bench
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/command-table-bench.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT

# make DOCUMENT: its file, made once.
make_document() {
  local kind=$1 path
  case $kind in
    text) path=$DATA/doc.txt ;;
    python) path=$DATA/doc.py ;;
    line50 | line130) path=$DATA/$kind.txt ;;
    *) echo "no document $kind" >&2; return 1 ;;
  esac
  [ -f "$path" ] || python3 - "$kind" "$path" "$SMOKE" "$MB" <<'PY'
import random, sys
kind, path, smoke, mb = sys.argv[1], sys.argv[2], sys.argv[3] == "1", int(sys.argv[4])
random.seed(160)
words = ["alpha", "beta", "gamma", "delta", "Epsilon", "zeta", "Eta", "theta", "iota", "Kappa", "lambda", "mu"]
size = {"text": mb, "python": mb, "line50": min(50, mb), "line130": mb}[kind] * 1_000_000
if smoke:
    size = 9_000 if kind != "line130" else 13_000
with open(path, "w", newline="") as out:
    written = 0
    if kind == "text":
        # About 88 bytes a line: 1.48 million lines in 130 MB.
        prev = None
        i = 0
        while written < size:
            if prev is not None and i % 7 == 0:
                line = prev
            else:
                fields = ["%s,%05d" % (random.choice(words), random.randrange(100000)) for _ in range(random.randrange(6, 10))]
                line = " ".join(fields)
                if i % 5 == 0:
                    line = "\t" + line
                if i % 3 == 0:
                    line += "   "
            out.write(line + "\n")
            written += len(line) + 1
            prev = line
            i += 1
    elif kind == "python":
        i = 0
        while written < size:
            block = ('class Item%d:\n    """An item of the list."""\n\n    def __init__(self, value):\n'
                     '        # keep the value\n        self.value = value  # as given\n\n'
                     '    def total(self, other):\n        if other > %d:\n            return self.value + other\n'
                     '        return [x * 2 for x in range(other)]\n\n\n' % (i, i % 1000))
            out.write(block)
            written += len(block)
            i += 1
    else:
        while written < size:
            piece = "%s %s, %05d " % (random.choice(words), random.choice(words), random.randrange(100000))
            out.write(piece)
            written += len(piece)
PY
  echo "$path"
}

# walk DOCUMENT FILE ONLY: the program's rows for the document into $DATA/DOCUMENT.rows, a new process
# going on after a row that ended the last one.
walk() {
  local kind=$1 file=$2 only=$3 rows=$DATA/$1.rows from= last args
  : > "$rows"
  while :; do
    args=(table "$(windows_path "$file")" cap "$CAP" settle "$SETTLE")
    [ -z "$only" ] || args+=(only "$only")
    [ -z "$from" ] || args+=(from "$from")
    wine "$ORVANE_BUILD/bench/text_commands_bench.exe" "${args[@]}" 2>/dev/null | stdbuf -oL tr -d '\r' >> "$rows" || true
    [ "$(tail -n 1 "$rows")" != end ] || break
    last=$(awk '$1 == "start" { n = $2 } END { print n }' "$rows")
    if [ -z "$last" ] || [ "$last" = "$from" ]; then
      echo "ended $kind the program ended without a row" >> "$rows"
      break
    fi
    from=$last
  done
}

failed=0
for kind in "${DOCUMENTS[@]}"; do
  file=$(make_document "$kind")
  only=$ONLY
  [ "$kind" != python ] || only=${ONLY:-$LANGUAGE_ROWS}
  walk "$kind" "$file" "$only"
  # The table, the outside tools timed on the same file now, and the verdicts.
  python3 - "$kind" "$file" "$DATA/$kind.rows" "$SMOKE" "$DATA/tool.out" <<'PY' || failed=1
import os, subprocess, sys, time
kind, path, rows_path, smoke, tool_out = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1", sys.argv[5]
# The outside tools that do a command's work.
TOOLS = {
    "Line.SortAsc": "sort -s", "Line.SortDesc": "sort -s -r", "Line.SortAscCI": "sort -s -f",
    "Line.SortDescCI": "sort -s -f -r", "Line.SortNumAsc": "sort -s -g", "Line.SortNumDesc": "sort -s -g -r",
    "Line.SortLength": "awk '{ print length($0) \"\\t\" $0 }' | sort -s -n -k1,1 | cut -f2-",
    "Line.Reverse": "tac", "Line.Shuffle": "shuf", "Line.RemoveDuplicates": "awk '!seen[$0]++'",
    "Line.RemoveConsecutiveDuplicates": "uniq", "Line.RemoveEmpty": "grep -v '^$'",
    "Line.RemoveBlank": "grep -v '^[[:space:]]*$'", "Line.Join": "tr '\\n' ' '", "Line.Duplicate": "cat - -",
    "Case.Upper": "tr a-z A-Z", "Case.Lower": "tr A-Z a-z", "Case.Invert": "tr a-zA-Z A-Za-z",
    "Blank.TrimTrailing": "sed 's/[ \\t]*$//'", "Blank.TrimLeading": "sed 's/^[ \\t]*//'",
    "Blank.TrimBoth": "sed 's/^[ \\t]*//; s/[ \\t]*$//'", "Blank.EolToSpace": "tr '\\n' ' '",
    "Blank.TabToSpace": "expand -t 4", "Blank.Squeeze": "tr -s ' \\t'",
    "Edit.ToggleComment": "sed 's/^/# /'", "Edit.Indent": "sed 's/^/    /'", "Edit.Outdent": "sed 's/^    //'",
    "Code.Base64Encode": "base64 -w0", "Code.HexEncode": "od -An -v -tx1", "Code.Rot13": "tr A-Za-z N-ZA-Mn-za-m",
    "Text.NumberLines": "nl -ba", "Text.Unwrap": "tr '\\n' ' '", "Text.Filter": "grep -E ''",
    "Eol.CrLf": "sed 's/$/\\r/'", "Hash.MD5": "md5sum", "Hash.SHA1": "sha1sum", "Hash.SHA256": "sha256sum",
    "Hash.SHA512": "sha512sum",
}
tool_seconds = {}
def tool(name):
    if name not in TOOLS:
        return None
    if name not in tool_seconds:
        best = None
        for _ in range(1 if smoke else 3):
            began = time.monotonic()
            with open(path, "rb") as source, open(tool_out, "wb") as sink:
                subprocess.run(["bash", "-c", TOOLS[name]], stdin=source, stdout=sink, env=dict(os.environ, LC_ALL="C"))
            took = time.monotonic() - began
            best = took if best is None or took < best else best
        tool_seconds[name] = max(best, 0.001)
    return tool_seconds[name]

def fields(words):
    return {words[i]: words[i + 1] for i in range(0, len(words) - 1, 2)}

size = os.path.getsize(path)
label = {"text": "many lines", "python": "Python", "line50": "one line", "line130": "one line"}[kind]
print("%s: %.0f MB, %s" % (kind, size / 1e6, label))
print("%-34s %8s %8s %5s %8s %-11s %8s %6s %s" % ("row", "seconds", "longest", ">250", "esc>end", "back t/c/s/1", "tool", "ratio", "verdict"))
floor = None
missed = 0
broken = 0
started = None
seen_result = set()
def verdict(bad, differs=False):
    global missed, broken
    if differs:
        broken += 0 if smoke else 1
        return "NOT BACK"
    if bad:
        missed += 1
        return "-" if smoke else "MISSED"
    return "-" if smoke else "ok"
def back(f, keys=("text", "caret", "selection", "top")):
    return "".join({"1": "y", "0": "n"}.get(f.get(k, "-"), "-") for k in keys)
def summary(row, figure, ref, ratio, target, v):
    print("SUMMARY|" + "|".join(x.replace("|", "/") for x in (row, figure, ref, ratio, target, v)))
def rows():
    # A row cut short (the process ended while it printed) is told as such.
    for line in open(rows_path):
        w = line.split()
        if w and w[0] in ("run", "again", "undo", "redo") and "over250" not in w:
            print("%-34s (cut short)" % w[1])
            continue
        if w:
            yield w
for w in rows():
    what = w[0]
    if what == "start":
        started = w[1]
    elif what == "end":
        started = None
    elif what == "skip":
        print("%-34s %s" % (w[1], "not run: " + " ".join(w[2:])))
        seen_result.add(w[1])
    elif what == "floor":
        f = fields(w[2:])
        floor = float(f["seconds"])
        print("%-34s %8.3f %6.0fms %5s" % ("floor", floor, float(f["longest_ms"]), f["over250"]))
    elif what in ("run", "again", "undo", "redo"):
        name = w[1]
        seen_result.add(name)
        f = fields(w[2:])
        s, longest = float(f["seconds"]), float(f["longest_ms"])
        row = name if what == "run" else "  %s of it" % {"again": "again", "undo": "Undo", "redo": "Redo"}[what]
        t = tool(name) if what == "run" and f.get("changed") == "1" or name.startswith("Hash.") and what == "run" else None
        ratio = "-"
        bad = longest > 250
        if t is not None:
            ratio = "%.2f" % (s / t)
            bad = bad or s > 3 * t + (floor or 0)
        differs = what in ("undo", "redo") and f.get("text") == "0"
        v = verdict(bad, differs)
        b = back(f) if what in ("undo", "redo") else "-"
        print("%-34s %8.3f %6.0fms %5s %8s %-11s %8s %6s %s" % (row, s, longest, f["over250"], "-", b,
              "%.3f" % t if t is not None else "-", ratio, v))
        summary("%s %s %s" % (kind, name, what), "%.0f ms" % longest, "%.3f s" % t if t is not None else "-", ratio,
                "<=250 ms" + (", <=3 x tool + floor" if t is not None else ""), v)
    elif what == "esc":
        name = w[1]
        f = fields(w[2:])
        if "ended_before_esc" in f:
            print("%-34s %8s %8s %5s %8s %-11s %8s %6s %s" % ("  Esc in it", "-", "-", "-", "-", back(f, ("text",)), "-", "-",
                  "- (ended before the Esc)"))
            continue
        end, longest = float(f["esc_to_end_ms"]), float(f["longest_ms"])
        allback = all(f.get(k) == "1" for k in ("text", "caret", "selection", "top"))
        v = verdict(end > 500 or longest > 250 or not allback)
        print("%-34s %8s %6.0fms %5s %6.0fms %-11s %8s %6s %s" % ("  Esc in it", "-", longest, f["over250"], end, back(f), "-", "-", v))
        summary("%s %s Esc" % (kind, name), "%.0f ms" % end, "-", "-", "<=500 ms, all back", v)
    elif what == "unstoppable":
        # A command that cannot be stopped by design: the Esc given in it must cost no wait and lose nothing.
        name = w[1]
        i = w.index("why")
        f = fields(w[2:i])
        longest = float(f["longest_ms"])
        kept = all(f.get(k, "1") == "1" for k in ("text", "saved"))
        v = verdict(longest > 250, not kept)
        print("%-34s %8s %6.0fms %5s %8s %-11s %8s %6s %s" % ("  Esc in it", "-", longest, f["over250"], "-",
              back(f, ("text", "saved")), "-", "-", v + " (cannot be stopped: " + " ".join(w[i + 1:]) + ")"))
        summary("%s %s Esc" % (kind, name), "cannot be stopped, %.0f ms" % longest, "-", "-", "<=250 ms, nothing lost", v)
    elif what == "held" and w[1] == "row":
        seen_result.add(w[2])
        v = verdict(True)
        print("%-34s %s" % ("  " + w[2], v + " (the row went on %d s, its Undo, Redo or stop among it: ended)" % (float(w[4]) / 1000)))
        summary("%s %s row" % (kind, w[2]), "held %.0f s" % (float(w[4]) / 1000), "-", "-", "<=250 ms", v)
    elif what == "held":
        name = w[2]
        seen_result.add(name)
        v = verdict(True)
        print("%-34s %8s %6.0fms %5s %8s %-11s %8s %6s %s" % (name if w[1] == "run" else "  %s of it" % w[1], "-",
              float(w[4]), "-", "-", "-", "-", "-", v + " (held %d s or more: ended)" % (float(w[4]) / 1000)))
        summary("%s %s %s" % (kind, name, w[1]), "held %.0f s" % (float(w[4]) / 1000), "-", "-", "<=250 ms", v)
    elif what == "changed_for_good":
        print("%-34s (the text stayed changed after it)" % ("  " + w[1]))
    elif what == "ended":
        print("the program ended without a row")
        broken += 1
if missed:
    print("%s: %d rows MISSED" % (kind, missed))
print()
# A full run fails on a missed target; either fails on a row whose Undo or Redo did not give the text
# back, or when the program gave nothing.
if broken or (missed and not smoke):
    sys.exit(1)
PY
done
cat <<EOF
(seconds: the command in a real window under Wine, from its start to its return; longest: the longest a
 message sent to the window waited meanwhile and in the 300 ms after (at most 250 ms); >250: the waits
 over 250 ms; esc>end: from Esc to the command's end (at most 500 ms); back t/c/s/1: whether the text,
 the caret, the selections and the first visible line came back (y), after Undo or Esc, or stood where
 the command left them after Redo; tool: the best of the outside tool's runs on the same file; ratio:
 seconds / tool (at most 3 times the tool plus the floor).)
EOF
exit "$failed"
