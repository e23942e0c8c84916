#!/usr/bin/env bash
# Builds the reference fixtures of the large-file filter tests on the build machine, each count or list
# of line numbers made by a native tool over the same bytes that the test filters:
#  - "app.log" (LF and CR LF breaks, a final break) and "app-open.log" (the same without its final
#    break), a little over 1 MiB of log entries with stamps, levels, continuation lines and lines holding
#    "needle"; "<name>.shown" is `grep -c -F needle`, "<name>.hidden" `grep -v -c -F needle` and
#    "<name>.lines" `wc -l`;
#  - "app.warnings": the numbers of the lines of app.log at the warning level or above, from an awk state
#    machine that carries an entry's level onto its continuation lines;
#  - "table.csv" with a header row and "table.big": the numbers of the header and of the rows whose size
#    column is 30 or more, from awk.
#   make_largefilter_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
python3 - "$out" <<'PY'
import random, sys
out = sys.argv[1]
rng = random.Random(36)
levels = ["DEBUG", "INFO", "WARN", "ERROR"]
words = ["alpha", "beta", "gamma", "delta", "omega", "zeta", "kappa", "sigma"]
def message():
    text = " ".join(rng.choice(words) for _ in range(rng.randint(1, 6)))
    return text + (" needle" if rng.random() < 0.2 else "")
lines = ["plain start before any stamp", "WARN before any stamp", "  indented before any stamp"]
size = 0
while size < (1 << 20) + 200000:
    kind = rng.random()
    stamp = "2024-05-%02d %02d:%02d:%02d" % (rng.randint(1, 28), rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))
    if kind < 0.45:
        line = f"{stamp} {rng.choice(levels)} {message()}"
    elif kind < 0.55:
        line = f"{stamp} {message()}"
    elif kind < 0.62:
        line = f"{rng.choice(levels)} {message()}"
    elif kind < 0.72:
        line = "    " + message()
    elif kind < 0.80:
        line = "at frame.Call(" + rng.choice(words) + ")" + (" needle" if rng.random() < 0.2 else "")
    elif kind < 0.84:
        line = "Caused by: " + message()
    elif kind < 0.88:
        line = ""
    else:
        line = message()
    lines.append(line)
    size += len(line) + 2
lines.append("2024-05-28 23:59:59 ERROR the last entry needle")
body = "".join(line + ("\r\n" if i % 7 == 3 and i + 1 < len(lines) else "\n") for i, line in enumerate(lines))
open(f"{out}/app.log", "wb").write(body.encode())
open(f"{out}/app-open.log", "wb").write(body[:-1].encode())

rows = ["name,size,city"]
size = len(rows[0]) + 1
while size < (1 << 20) + 100000:
    rows.append("%s%d,%d,%s" % (rng.choice(words), len(rows), rng.randint(0, 60), rng.choice(words)))
    size += len(rows[-1]) + 1
open(f"{out}/table.csv", "wb").write(("\n".join(rows) + "\n").encode())
PY
for name in app app-open; do
  grep -c -F needle "$out/$name.log" >"$out/$name.shown" || true
  grep -v -c -F needle "$out/$name.log" >"$out/$name.hidden" || true
  wc -l <"$out/$name.log" | tr -d ' ' >"$out/$name.lines"
done
# A line continues the entry above when it is empty, indented, or starts with "at ", "Caused by", "..."
# or "Traceback ("; so does a line with neither stamp nor level once a stamped line was seen. Any other
# line starts an entry with its own level (none when it names none).
awk '
BEGIN { L["DEBUG"] = 1; L["INFO"] = 2; L["WARN"] = 3; L["ERROR"] = 4 }
{
  sub(/\r$/, "")
  if (!($0 == "" || $0 ~ /^[ \t]/ || $0 ~ /^at / || $0 ~ /^Caused by/ || $0 ~ /^\.\.\./ || $0 ~ /^Traceback \(/)) {
    stamp = $0 ~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]/
    found = 0
    for (i = 1; i <= NF && i <= 12; i++) if ($i in L) { found = L[$i]; break }
    if (stamp || found || !stamped) { level = found; if (stamp) stamped = 1 }
  }
  if (level >= 3) print NR
}' "$out/app.log" >"$out/app.warnings"
awk -F, 'NR == 1 || $2 + 0 >= 30 { print NR }' "$out/table.csv" >"$out/table.big"
