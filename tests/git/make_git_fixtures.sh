#!/usr/bin/env bash
# Makes the reference of the change-mark tests with git itself: pairs of texts edited at places far
# apart, and the hunk headers that `git diff -U0 --no-index` finds between them.
#   make_git_fixtures.sh OUTDIR
# OUTDIR/cases.txt names the cases, one a line; each case has NAME.old, NAME.new and NAME.diff.
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
python3 - "$out" <<'PY'
import random, sys
out = sys.argv[1]
rng = random.Random(82)
base = ["line %d: %s" % (i, " ".join(rng.choice(["alpha", "beta", "gamma", "delta", "omega"]) for _ in range(4)))
        for i in range(400)]

def edit(lines, steps):
    lines = list(lines)
    # From the end, so that the places stay where they were asked for.
    for kind, at, count in sorted(steps, key=lambda s: -s[1]):
        if kind == "add":
            lines[at:at] = ["added %d.%d" % (at, k) for k in range(count)]
        elif kind == "change":
            lines[at:at + count] = ["changed %d.%d" % (at, k) for k in range(count)]
        elif kind == "delete":
            del lines[at:at + count]
        elif kind == "replace":  # fewer or more lines in place of some
            lines[at:at + count[0]] = ["replaced %d.%d" % (at, k) for k in range(count[1])]
    return lines

cases = {
    "insertions": [("add", 0, 2), ("add", 150, 1), ("add", 400, 3)],
    "changes": [("change", 10, 1), ("change", 200, 4), ("change", 399, 1)],
    "deletions": [("delete", 0, 1), ("delete", 120, 5), ("delete", 300, 1)],
    "tail_deleted": [("delete", 390, 10)],
    "head_deleted": [("delete", 0, 30)],
    "mixed": [("add", 5, 1), ("change", 60, 2), ("delete", 130, 3), ("replace", 220, (2, 5)),
              ("replace", 330, (6, 1)), ("add", 398, 2)],
}
with open(out + "/cases.txt", "w") as f:
    for name, steps in cases.items():
        f.write(name + "\n")
        with open("%s/%s.old" % (out, name), "w", newline="\n") as o:
            o.write("\n".join(base) + "\n")
        with open("%s/%s.new" % (out, name), "w", newline="\n") as n:
            n.write("\n".join(edit(base, steps)) + "\n")
PY
while read -r name; do
  # Exit code 1 only says that the texts differ.
  git -c core.autocrlf=false diff -U0 --no-index --no-color -- "$out/$name.old" "$out/$name.new" |
    grep '^@@' > "$out/$name.diff" || true
done < "$out/cases.txt"
