#!/usr/bin/env bash
# Builds the reference fixtures of the large-file count tests on the build machine: a log of about 600 KB
# with the shapes a count must get right (empty lines, lines of tens of kilobytes, words in both
# cases, whole and inside other words, non-ASCII text), written four ways: "count-lf.log" (LF),
# "count-crlf.log" (CR LF), "count-mixed.log" (LF, CR LF and lone CR in turn) and "count-open.log" (LF,
# no final line end). "cases.tsv" lists the counts, one a line, tab-separated: the case's name, the
# search ("literal" or "regex"), match case (1 or 0), whole word (1 or 0), the text or pattern, then the
# count of each file in the order above, from GNU grep (over bytes, LC_ALL=C) given the same lines with
# LF ends: `grep -c` for a pattern that matches at most once a line, else the matches of `grep -o`.
#   make_largecount_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
python3 - "$out" <<'PY'
import random, sys
out = sys.argv[1]
rng = random.Random(164)
levels = ["DEBUG", "INFO", "INFO", "WARN", "ERROR", "FATAL"]
events = ["timeout", "Timeout", "TIMEOUT", "retry", "cat", "cats", "concat", "cat_9", "ok", "OK", "done"]
fill = ["alpha", "beta", "caf\u00e9", "Gr\u00fc\u00dfe", "\u6771\u4eac", "\u043c\u0438\u0440", "\U0001F600", "rows=17", "a.b"]
lines = []
size = 0
while size < 600000:
    r = rng.random()
    if r < 0.06:
        line = ""
    elif r < 0.07:
        # Tens of kilobytes: a run of x, then a word and a number at the end.
        line = "x" * rng.randint(9000, 40000) + " " + rng.choice(events) + " took %d ms" % rng.randint(1, 9999)
    else:
        stamp = "2024-%02d-%02d %02d:%02d:%02d.%03d" % (rng.randint(1, 3), rng.randint(1, 28), rng.randint(0, 23),
                                                          rng.randint(0, 59), rng.randint(0, 59), rng.randint(0, 999))
        latency = str(rng.randint(1, 9)) + "".join(str(rng.randint(0, 9)) for _ in range(rng.randint(0, 4)))
        words = " ".join(rng.choice(fill) for _ in range(rng.randint(0, 5)))
        line = "%s %s [worker-%02d] latency=%sms %s %s" % (stamp, rng.choice(levels), rng.randint(0, 15), latency,
                                                          rng.choice(events), words)
        if rng.random() < 0.2:
            line += " took %d ms" % rng.randint(1, 99999)
    lines.append(line)
    size += len(line.encode()) + 1
text = "\n".join(lines) + "\n"
open(f"{out}/count-lf.log", "wb").write(text.encode())
open(f"{out}/count-open.log", "wb").write(text[:-1].encode())
open(f"{out}/count-crlf.log", "wb").write(text.replace("\n", "\r\n").encode())
ends = ["\n", "\r\n", "\r"]
open(f"{out}/count-mixed.log", "wb").write("".join(l + ends[i % 3] for i, l in enumerate(lines)).encode())
PY
# The cases, tab-separated: name, search, match case, whole word, text or pattern, how grep counts (c:
# grep -c, o: the matches of grep -o), grep's options, grep's pattern.
cases=$(cat <<'CASES'
literal	literal	1	0	timeout	c	-F	timeout
literal ignoring case	literal	0	0	TIMEOUT	c	-i -F	timeout
literal whole word	literal	1	1	cat	c	-w -F	cat
literal, many a line	literal	1	0	xx	o	-F	xx
fixed text on every line	regex	1	0	latency=[0-9]{4}ms	c	-E	latency=[0-9]{4}ms
anchored at the start	regex	1	0	^2024-01-0[1-5]	c	-E	^2024-01-0[1-5]
anchored at the end	regex	1	0	[0-9]+ ms$	c	-E	[0-9]+ ms$
alternatives	regex	1	0	ERROR|FATAL	c	-E	ERROR|FATAL
ignoring case	regex	0	0	warn(ing)?	c	-i -E	warn(ing)?
word edges	regex	1	0	\bok\b	c	-E	\bok\b
whole word	regex	1	1	cat	c	-w -E	cat
a class that could take the line end	regex	1	0	[^ ]+ ms	c	-E	[^ ]+ ms
runs in long lines	regex	1	0	x{4000}	o	-E	x{4000}
many a line	regex	1	0	[0-9]{3}	o	-E	[0-9]{3}
CASES
)
: >"$out/cases.tsv"
while IFS=$'\t' read -r name search matchcase word pattern mode options grep_pattern; do
  row="$name	$search	$matchcase	$word	$pattern"
  for file in count-lf.log count-crlf.log count-mixed.log count-open.log; do
    # CR LF and lone CR end lines as LF does; grep reads the LF text of the same lines.
    ref="$out/count-lf.log"
    [ "$file" != count-open.log ] || ref="$out/count-open.log"
    if [ "$mode" = c ]; then
      # shellcheck disable=SC2086
      n=$(LC_ALL=C grep -c $options -e "$grep_pattern" "$ref" || true)
    else
      # shellcheck disable=SC2086
      n=$(LC_ALL=C grep -o $options -e "$grep_pattern" "$ref" | wc -l)
    fi
    row+="	$n"
  done
  printf '%s\n' "$row" >>"$out/cases.tsv"
done <<<"$cases"
