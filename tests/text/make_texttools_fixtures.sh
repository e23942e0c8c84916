#!/usr/bin/env bash
# Makes the references of the Column Editor, the Sort Lines dialog, the Document Summary and the
# Statistics with the tools of the build machine:
# - column_{hex,oct,bin}_<initial>_<increase>_<repeat>.txt: number sequences as printf '%X', printf
#   '%o' and bc (obase=2) write them;
# - sort_input.txt (ASCII lines with commas, spaces, tabs, empty fields, duplicates), then what
#   `LC_ALL=C sort -s` and `sort -t, -k2,2 -s` make of it;
# - summary_input.txt (UTF-8 text with punctuation, without vertical tabs or form feeds) and
#   words_input.txt (only word characters between blanks), each with its counts by wc -w and wc -m
#   in a UTF-8 locale in <name>.wc ("words characters").
#   make_texttools_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"

for spec in "3 37 2 300" "2147483000 99991 1 120" "0 1 1 70"; do
  read -r initial increase repeat count <<<"$spec"
  name="${initial}_${increase}_${repeat}"
  : >"$out/column_hex_$name.txt"
  : >"$out/column_oct_$name.txt"
  bcin=""
  for ((i = 0; i < count; i++)); do
    v=$((initial + (i / repeat) * increase))
    printf '%X\n' "$v" >>"$out/column_hex_$name.txt"
    printf '%o\n' "$v" >>"$out/column_oct_$name.txt"
    bcin+="$v"$'\n'
  done
  printf 'obase=2\n%s' "$bcin" | BC_LINE_LENGTH=0 bc >"$out/column_bin_$name.txt"
done

python3 - "$out" <<'PY'
import random, sys
out = sys.argv[1]
rng = random.Random(47)
alphabet = "aAbBzZ019 \t_-.~[]"
fields = ["", "a", "A", "b", "10", "9", " x", "zz", "a b", "B\t"]
lines = []
for _ in range(500):
    r = rng.random()
    if r < 0.1 and lines:
        lines.append(rng.choice(lines))
    elif r < 0.6:
        lines.append(",".join(rng.choice(fields) if rng.random() < 0.5 else
                              "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 5)))
                              for _ in range(rng.randint(1, 4))))
    else:
        lines.append("".join(rng.choice(alphabet + ",") for _ in range(rng.randint(0, 14))))
open(out + "/sort_input.txt", "w", newline="\n").write("\n".join(lines) + "\n")

# Words of letters, digits, apostrophes and underscores in several scripts, four-byte characters
# among them, between runs of spaces, tabs and line breaks (blank lines too).
letters = ["a", "Z", "7", "'", "_", "é", "ß", "Ω", "ж", "中", "文", "😀", "𝄞"]
blanks = [" ", "  ", "\t", "\n", "\n\n", " \t ", "\n \n"]
words = []
for _ in range(3000):
    words.append("".join(rng.choice(letters) for _ in range(rng.randint(1, 9))))
    words.append(rng.choice(blanks))
open(out + "/words_input.txt", "w", encoding="utf-8", newline="\n").write("".join(words))

# The same with punctuation and symbols inside and around the words, CR LF line ends among them.
marks = [".", ",", "!", "?", ";", "-", "(", ")", "\"", "«", "»", "—", "…", "#", "@"]
text = []
for _ in range(3000):
    w = "".join(rng.choice(letters + marks) for _ in range(rng.randint(1, 9)))
    text.append(w)
    text.append(rng.choice(blanks + ["\r\n"]))
open(out + "/summary_input.txt", "w", encoding="utf-8", newline="").write("".join(text))
PY

export LC_ALL=C
sort -s "$out/sort_input.txt" >"$out/sort_ordinal.txt"
sort -s -t, -k2,2 "$out/sort_input.txt" >"$out/sort_field2.txt"
for name in words_input summary_input; do
  echo "$(LC_ALL=C.UTF-8 wc -w <"$out/$name.txt") $(LC_ALL=C.UTF-8 wc -m <"$out/$name.txt")" >"$out/$name.wc"
done
