#!/usr/bin/env bash
# Makes the references of the line and whitespace commands with the tools of the build machine, on
# two generated ASCII files (ASCII only: above U+E000 UTF-16 order differs from the code-point order
# of sort, and expand counts bytes):
# - lists_input.txt: mixed case, punctuation around the letters, digits, spaces, tabs, empty and
#   blank lines, vertical tabs and form feeds, duplicates next to each other and apart; then what
#   sort, tac, uniq and awk make of it in the C locale;
# - tabs_input.txt: words between runs of spaces and tabs in any mix; then expand at widths 3, 4, 8.
#   make_linecommands_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
python3 - "$out" <<'PY'
import random, sys
rng = random.Random(45)
alphabet = "aAbBzZ09 \t_[]^`{}~.-+" + "\x0b\x0c"
pool = ["", " ", "\t", "  \t ", "a", "A", "b", "B", "ab", "Ab", "aB", "_a", "[a", "~", "10", "9", " 7", "\x0b",
        "\x0c x"]
lines = []
for _ in range(600):
    r = rng.random()
    if r < 0.35:
        lines.append(rng.choice(pool))
    elif r < 0.45 and lines:
        lines.append(lines[-1])
    else:
        lines.append("".join(rng.choice(alphabet) for _ in range(rng.randint(1, 12))))
open(sys.argv[1] + "/lists_input.txt", "w", newline="\n").write("\n".join(lines) + "\n")

lines = []
for _ in range(400):
    parts = [rng.choice([" " * rng.randint(1, 10), "\t" * rng.randint(1, 3), " \t", "\t ", "x" * rng.randint(1, 7),
                         "ab", "."]) for _ in range(rng.randint(0, 8))]
    lines.append("".join(parts))
open(sys.argv[1] + "/tabs_input.txt", "w", newline="\n").write("\n".join(lines) + "\n")
PY
export LC_ALL=C
in=$out/lists_input.txt
sort -s "$in" >"$out/sort_asc.txt"
sort -s -r "$in" >"$out/sort_desc.txt"
sort -s -f "$in" >"$out/sort_asc_ci.txt"
sort -s -f -r "$in" >"$out/sort_desc_ci.txt"
awk '{ print length($0) "\t" $0 }' "$in" | sort -s -n -k1,1 | cut -f2- >"$out/sort_length.txt"
tac "$in" >"$out/reverse.txt"
awk '!seen[$0]++' "$in" >"$out/remove_duplicates.txt"
uniq "$in" >"$out/remove_consecutive_duplicates.txt"
awk 'length($0) > 0' "$in" >"$out/remove_empty.txt"
awk '!/^[ \t]*$/' "$in" >"$out/remove_blank.txt"
for w in 3 4 8; do
  expand -t "$w" "$out/tabs_input.txt" >"$out/expanded_$w.txt"
done
