#!/usr/bin/env bash
# Builds the reference counts of the line filter's tests with the build machine's own tools:
#  - lines.txt: about 3 MiB of generated lines (ASCII words in mixed case, some German, Greek and
#    Russian words, some CR LF line ends), the same bytes on every machine;
#  - counts.tsv: for each case, "flags<TAB>needle<TAB>count": the lines grep -c -F counts with those
#    flags (ASCII needles), or, for non-ASCII needles without case (flag "u"), the lines where Python
#    finds the needle upper-cased in the line upper-cased.
#   make_filter_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
python3 - "$out/lines.txt" <<'PY'
import random, sys
random.seed(33)
words = ["error", "Error", "ERROR", "eRRor", "warn", "WARN", "info", "alpha", "beta", "gamma", "needle",
         "needles", "hay", "stack", "x", "0042", "a-b", "ärger", "ÄRGER", "Ärger", "σοφία", "ΣΟΦΊΑ", "привет",
         "ПРИВЕТ", "Привет", "café", "naïve"]
lines = []
size = 0
while size < 3 * 1024 * 1024:
    line = " ".join(random.choice(words) for _ in range(random.randint(0, 9)))
    end = "\r\n" if random.random() < 0.1 else "\n"
    lines.append(line + end)
    size += len((line + end).encode("utf-8"))
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    f.write("".join(lines))
PY
{
  for c in "F|error" "F|Error" "F|needle" "F|a-b" "F|ärger" "F|x" "iF|error" "iF|WaRn" "iF|NEEDLES" "vF|error" \
           "vF|hay" "viF|alpha"; do
    flags=${c%%|*} needle=${c#*|}
    printf '%s\t%s\t%s\n' "$flags" "$needle" "$(grep -c "-$flags" -e "$needle" "$out/lines.txt" || true)"
  done
  python3 - "$out/lines.txt" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8", newline="").read()
rows = text.replace("\r\n", "\n").split("\n")[:-1]
for needle in ["ÄRGER", "ärger", "Σοφία", "привет", "CAFÉ"]:
    print("u\t%s\t%d" % (needle, sum(1 for r in rows if needle.upper() in r.upper())))
PY
} > "$out/counts.tsv"
