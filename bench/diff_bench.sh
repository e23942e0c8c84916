#!/usr/bin/env bash
# The line diff (DiffLines, under Wine) beside GNU diff --minimal (native) on the same generated files:
# two 200,000-line versions with 500 scattered edits, a 1,000,000-line file with 10 edits close together
# and with 10 scattered ones, and the 3000-edit limit (2000 lines all replaced). The removed plus
# inserted line counts must be equal: a shortest edit script has one size.
#   bench/diff_bench.sh
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build diff_bench
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/bench-diff.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT

# The short form has files a hundredth of the size, with as many edits.
python3 - "$DATA" "$(smoke_or 1 100)" <<'PY'
import random, sys
out, shrink = sys.argv[1], int(sys.argv[2])
rng = random.Random(101)
common = ["", "}", "    return result;", "{", "    }", "#endif"]
serial = iter(range(10**7, 10**8))
def line():
    if rng.random() < 0.15:
        return rng.choice(common)
    return "    value_%d = compute(%d, \"%s\");" % (next(serial), rng.randint(0, 999), rng.choice(["a", "bb", "ccc"]))
def edited(lines, edits, lo=0, hi=None):
    lines = list(lines)
    hi = len(lines) if hi is None else hi
    for at in sorted(rng.sample(range(lo, hi), edits), reverse=True):
        kind = rng.choice("rid")
        run = rng.randint(1, 3)
        if kind == "r":
            lines[at:at + run] = [line() for _ in range(run)]
        elif kind == "i":
            lines[at:at] = [line() for _ in range(run)]
        else:
            del lines[at:at + run]
    return lines
def write(name, lines):
    with open(f"{out}/{name}", "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(l + "\n" for l in lines))
base = [line() for _ in range(200000 // shrink)]
write("scattered.old", base); write("scattered.new", edited(base, 500))
big = [line() for _ in range(1000000 // shrink)]
write("big.old", big)
middle = rng.randint(len(big) // 10, len(big) * 9 // 10)
write("local.new", edited(big, 10, middle, middle + 2000 // shrink))
write("sparse.new", edited(big, 10))
write("cliff.old", ["old line %d" % i for i in range(2000)])
write("cliff.new", ["new line %d" % i for i in range(2000)])
PY

win() { windows_path "$1"; }
# Best of three runs of diff --minimal (one in the short form), in seconds; and its removed plus inserted
# lines.
diff_seconds() {
  local best=999 t0 t1 s
  for _ in $(seq "$(smoke_or 3 1)"); do
    t0=$(date +%s%N); diff --minimal "$1" "$2" >/dev/null || true; t1=$(date +%s%N)
    s=$(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }')
    best=$(awk -v a="$best" -v b="$s" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}
diff_edits() { (diff --minimal "$1" "$2" || true) | grep -c '^[<>]' || true; }
field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' <<< "$2"; }

# Target of every row: no slower than diff --minimal (ratio at most 1.00).
failed=0
printf '%-38s %9s %9s %7s %7s %5s %9s %9s %9s %6s %s\n' case old new ours diff equal "ours s" "diff s" ours/diff target \
  result
lines() { smoke_or "$1" "$2"; }
for spec in "scattered.old scattered.new $(lines 200,000 2,000) lines, 500 scattered edits" \
            "big.old local.new $(lines 1,000,000 10,000) lines, 10 edits close together" \
            "big.old sparse.new $(lines 1,000,000 10,000) lines, 10 scattered edits"; do
  set -- $spec
  old=$DATA/$1 new=$DATA/$2; shift 2; name="$*"
  out=$(bench_wine "$ORVANE_BUILD/bench/diff_bench.exe" "$(win "$old")" "$(win "$new")" | tr -d '\r')
  ours=$(( $(field removed "$out") + $(field inserted "$out") ))
  theirs=$(diff_edits "$old" "$new")
  secs=$(field seconds "$out")
  dsecs=$(diff_seconds "$old" "$new")
  [ "$ours" = "$theirs" ] && same=yes || { same=NO; failed=1; }
  ratio=$(awk -v a="$secs" -v b="$dsecs" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.00 ? "ok" : "SLOWER") }')
  summary "line diff, $name" "$(printf '%.4f s' "$secs")" "diff --minimal $dsecs s" "$ratio" "<=1.00" \
    "$([ "$same" = yes ] || echo "EDITS DIFFER: $ours, diff $theirs")"
  printf '%-38s %9s %9s %7s %7s %5s %9.4f %9.4f %9s %6s %s\n' "$name" "$(field old_lines "$out")" \
    "$(field new_lines "$out")" "$ours" "$theirs" "$same" "$secs" "$dsecs" "$ratio" "<=1.00" "$verdict"
  printf '%-38s history %.1f KiB, peak memory of the diff above the texts %.1f MiB\n' "" \
    "$(awk -v b="$(field history_bytes "$out")" 'BEGIN { print b / 1024 }')" \
    "$(awk -v b="$(field peak_extra_bytes "$out")" 'BEGIN { print b / 1048576 }')"
  printf '%-38s where it goes: cutting both texts into lines %.4f s, DiffLines %.4f s (best of three each)\n' "" \
    "$(field split_seconds "$out")" "$(field diff_seconds "$out")"
done

out=$(bench_wine "$ORVANE_BUILD/bench/diff_bench.exe" "$(win "$DATA/cliff.old")" "$(win "$DATA/cliff.new")" | tr -d '\r')
printf 'cliff: 2000 lines all replaced (4000 edits, past the limit of 3000): hunks %s (%s), %.4f s; ' \
  "$(field hunks "$out")" "$(sed -n 's/^hunk //p' <<< "$out" | tr ' ' ',')" "$(field seconds "$out")"
printf 'diff --minimal %s edits in %.4f s\n' "$(diff_edits "$DATA/cliff.old" "$DATA/cliff.new")" \
  "$(diff_seconds "$DATA/cliff.old" "$DATA/cliff.new")"
printf 'cliff: history %.1f MiB, peak memory of the diff above the texts %.1f MiB\n' \
  "$(awk -v b="$(field history_bytes "$out")" 'BEGIN { print b / 1048576 }')" \
  "$(awk -v b="$(field peak_extra_bytes "$out")" 'BEGIN { print b / 1048576 }')"
echo "(ours: SplitLineViews of both texts and DiffLines, in memory, best of three, under Wine; diff: GNU diff"
echo " --minimal run natively on the files, output to /dev/null, best of three; edits: removed plus inserted lines."
echo " history: the search positions kept for the walk back, (D + 1)(D + 2) / 2 of 4 bytes for D edits."
echo " Cutting into lines writes a view of 16 bytes for every line into freshly allocated memory; DiffLines"
echo " compares the common head and tail line by line and interns and searches only the middle.)"
exit "$failed"
