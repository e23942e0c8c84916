#!/usr/bin/env bash
# The Markdown renderer (MarkdownToHtml, under Wine) beside Debian's cmark (native) on the same
# generated Markdown, warm cache, best of three runs each:
#  - about 30 MB of the CommonMark spec's examples repeated, long prose, lists and code: MB/s of both,
#    the ratio of the times (the target is at most 2) and the peak memory of both;
#  - a table-heavy file against cmark-gfm -e table;
#  - pathological inputs (deep brackets, long runs of "*" and of backticks, nested quotes, unclosed
#    HTML constructs, would-be e-mail addresses, nested images, emphasis after a removed stack bottom,
#    a long table header over one-cell rows, ...) at two sizes, four times apart, ours beside the
#    reference (cmark, or cmark-gfm with the extension the input needs): the growth of each time, which
#    stays near 4 when the work is linear, and the ratio of the times at the larger size.
#   bench/markdown_bench.sh        SIZE_MB (default 30) sets the size of the main file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_build markdown_bench
# What this benchmark alone needs: the reference renderer (cmark-gfm comes with the set-up), and GNU time
# for its peak memory.
with_cmark=yes with_time=yes
bench_tool cmark || with_cmark=no
bench_tool /usr/bin/time time || with_time=no
bench_start
DATA=$(mktemp -d "$ORVANE_BUILD/bench-markdown.XXXXXX")
trap 'rm -rf "$DATA"; bench_stop' EXIT
# The short form: 1 MB, 20 tables, pathological inputs of 10 and 40 KB, one run each.
RUNS=$(smoke_or 3 1)
SMALL=$(smoke_or 250000 10000) LARGE=$(smoke_or 1000000 40000)

node -e '
const spec = require(process.argv[1]);
require("fs").writeFileSync(process.argv[2], spec.tests.map((t) => t.markdown.replace(/→/g, "\t")).join("\n"));
' "${ORVANE_DEPS:-/var/cache/orvane-deps}/npm/commonmark-spec-0.31.2/node_modules/commonmark-spec" "$DATA/examples.md"
python3 - "$DATA" "${SIZE_MB:-$(smoke_or 30 1)}" "$(smoke_or 2000 20)" "$SMALL" "$LARGE" <<'PY'
import random, sys
out, mb, tables, small, large = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
rng = random.Random(59)
words = ["the", "editor", "renders", "*emphasis*", "**strong**", "`code`", "[a link](http://example.com)",
         "text", "with", "some", "words", "and", "www.example.org", "a_b", "caf\u00e9", "\u65e5\u672c", "~~gone~~"]
def prose():
    return " ".join(rng.choice(words) for _ in range(rng.randint(40, 120))) + "\n\n"
def lists():
    return "".join(f"{'  ' * rng.randint(0, 2)}- item {i} {prose().strip()}\n" for i in range(rng.randint(3, 8))) + "\n"
def code():
    return "```c\n" + "".join(f"int value_{i} = compute({i});\n" for i in range(rng.randint(5, 30))) + "```\n\n"
examples = open(f"{out}/examples.md", encoding="utf-8").read()
size = mb * 1000 * 1000
parts, total = [], 0
while total < size:
    piece = rng.choice([prose, prose, lists, code])() if rng.random() < 0.9 else examples + "\n\n"
    parts.append(piece); total += len(piece.encode("utf-8"))
open(f"{out}/main.md", "w", encoding="utf-8").write("".join(parts))
rows = []
for t in range(tables):
    rows.append("| name | *value* | `code` | link |\n|:--|:-:|--:|---|\n")
    rows += [f"| row {i} | **{i}** | `x{i}` | [l](/u{i}) |\n" for i in range(rng.randint(20, 60))]
    rows.append("\n")
open(f"{out}/tables.md", "w", encoding="utf-8").write("".join(rows))
patho = {
    "brackets": lambda n: "[" * n + "a" + "]" * n + "(/u)\n",
    "stars": lambda n: "".join("*" * (i % 40 + 1) + "a " for i in range(n // 20)) + "\n",
    "backticks": lambda n: "".join("`" * (i % 50 + 1) + "x " for i in range(n // 25)) + "\n",
    "quotes": lambda n: "> " * (n // 2) + "a\n",
    "links": lambda n: "[a](" * (n // 4) + "\n",
    "emphasis": lambda n: "*a _b " * (n // 12) + "b_ a* " * (n // 12) + "\n",
    "comments": lambda n: "a" + "<!--" * (n // 4),
    "instructions": lambda n: "a" + "<?" * (n // 2),
    "cdata": lambda n: "a" + "<![CDATA[" * (n // 9),
    "declarations": lambda n: "a" + "<!A" * (n // 3),
    "e-mail": lambda n: "a_" * (n // 2) + "a.",
    "images": lambda n: "![x" * (n // 7) + "](b)" * (n // 7),
    "bottom": lambda n: "*a " * (n // 8) + "_a*_ " * (n // 8),
    "image-links": lambda n: "![[]()" * (n // 6),
    "footnotes": lambda n: "[^1]: x\n\n" + "[^" * (n // 2),
    "table-fill": lambda n: "|a" * 2000 + "|\n" + "|-" * 2000 + "|\n" + "x\n" * ((n - 8004) // 2),
}
for name, make in patho.items():
    for n in (small, large):
        open(f"{out}/{name}-{n}.md", "w", encoding="utf-8").write(make(n))
PY

win() { windows_path "$1"; }
field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' <<< "$2"; }
# Best of RUNS runs of a native command, in seconds, and its peak memory in MiB (GNU time; 0 without it).
native() {
  local best=999 peak=0 t0 t1 s m
  for _ in $(seq "$RUNS"); do
    echo 0 >"$DATA/rss"
    t0=$(date +%s%N)
    if [ "$with_time" = yes ]; then /usr/bin/time -o "$DATA/rss" -f %M "$@" >/dev/null; else "$@" >/dev/null; fi
    t1=$(date +%s%N)
    s=$(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }')
    best=$(awk -v a="$best" -v b="$s" 'BEGIN { print (b < a) ? b : a }')
    m=$(tail -1 "$DATA/rss"); [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
}
ours() { bench_wine "$ORVANE_BUILD/bench/markdown_bench.exe" "$(win "$1")" "$RUNS" | tr -d '\r'; }
# whether the reference command is there (cmark is not in the short form when it is not installed)
have() { [ "$1" != cmark ] || [ "$with_cmark" = yes ]; }
# One run of a reference command on a file, in seconds, or ">60" when it takes longer (cmark is
# quadratic on some of the pathological inputs: minutes for 1 MB).
reference() {
  local t0 t1
  t0=$(date +%s%N)
  if ! timeout 60 "$@" >/dev/null; then echo ">60"; return; fi
  t1=$(date +%s%N)
  awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }'
}

printf '%-22s %8s | %8s %8s %8s | %8s %8s %8s | %7s %5s\n' file MB "ours s" "ours MB/s" "ours MiB" \
  "ref s" "ref MB/s" "ref MiB" ratio holds
for spec in "main.md cmark" "tables.md cmark-gfm -e table"; do
  set -- $spec
  file=$DATA/$1; shift
  out=$(ours "$file")
  bytes=$(field bytes "$out"); s=$(field seconds "$out")
  mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
  if ! have "$1"; then
    printf '%-22s %8.1f | %8.3f %8.1f %8.1f | (%s is not installed)\n' "$(basename "$file")" "$mb" "$s" \
      "$(awk -v b="$bytes" -v t="$s" 'BEGIN { print b / 1e6 / t }')" "$(field peak_mib "$out")" "$1"
    summary "render $(basename "$file"), $mb MB" "$s s" - - "<=2.00"
    continue
  fi
  ref=$(native "$@" "$file")
  read -r rs rpeak <<<"$ref"
  ratio=$(awk -v a="$s" -v b="$rs" 'BEGIN { printf "%.2f", a / b }')
  holds=$(awk -v r="$ratio" 'BEGIN { print (r <= 2.0) ? "yes" : "NO" }')
  printf '%-22s %8.1f | %8.3f %8.1f %8.1f | %8.3f %8.1f %8.1f | %7s %5s\n' "$(basename "$file") ($1)" \
    "$mb" "$s" "$(awk -v b="$bytes" -v t="$s" 'BEGIN { print b / 1e6 / t }')" \
    "$(field peak_mib "$out")" "$rs" "$(awk -v b="$bytes" -v t="$rs" 'BEGIN { print b / 1e6 / t }')" "$rpeak" "$ratio" "$holds"
  summary "render $(basename "$file"), $mb MB" "$s s" "$* $rs s" "$ratio" "<=2.00"
done
echo
# The reference of each pathological input: cmark, or cmark-gfm with the extension the input needs. A
# long header over one-cell rows has none: cmark-gfm fills every missing cell and ran out of 22 GB of
# memory on 143 KB of such a table.
kb() { awk -v n="$1" 'BEGIN { if (n >= 1000000) printf "%gM", n / 1e6; else printf "%gK", n / 1e3 }'; }
printf '%-13s %10s %10s %7s | %10s %10s %7s | %7s  %s\n' input "ours $(kb "$SMALL")" "ours $(kb "$LARGE")" growth \
  "ref $(kb "$SMALL")" "ref $(kb "$LARGE")" growth ratio reference
inputs=("brackets cmark" "stars cmark" "backticks cmark" "quotes cmark" "links cmark" "emphasis cmark"
  "comments cmark" "instructions cmark" "cdata cmark" "declarations cmark" "e-mail cmark-gfm -e autolink"
  "images cmark" "bottom cmark" "image-links cmark" "footnotes cmark-gfm -e footnotes" "table-fill -")
# The short form takes one input of each kind of reference: each input starts the program twice.
[ "$SMOKE" != 1 ] || inputs=("brackets cmark" "e-mail cmark-gfm -e autolink" "table-fill -")
for row in "${inputs[@]}"; do
  set -- $row
  name=$1; shift
  out=$(ours "$DATA/$name-$SMALL.md")
  small=$(field seconds "$out")
  out=$(ours "$DATA/$name-$LARGE.md")
  large=$(field seconds "$out")
  growth=$(awk -v a="$small" -v b="$large" 'BEGIN { printf "%.2f", (a > 0) ? b / a : 0 }')
  if [ "$1" = - ] || ! have "$1"; then
    printf '%-13s %10.4f %10.4f %7s | %10s %10s %7s | %7s  %s\n' "$name" "$small" "$large" "$growth" - - - - \
      "$([ "$1" = - ] && echo "none (HTML: $(field html "$out") bytes from $(kb "$LARGE")B)" || echo "($1 is not installed)")"
    summary "render pathological $name, $(kb "$LARGE")B" "$large s" - - -
    continue
  fi
  rsmall=$(reference "$@" "$DATA/$name-$SMALL.md")
  rlarge=$(reference "$@" "$DATA/$name-$LARGE.md")
  # A reference that ran out of time has no growth, and the ratio is at most ours over 60 s.
  rgrowth=$(awk -v a="$rsmall" -v b="$rlarge" 'BEGIN { if (b ~ />/ || a ~ />/) print "-"; else printf "%.2f", (a > 0) ? b / a : 0 }')
  ratio=$(awk -v a="$large" -v b="$rlarge" 'BEGIN { if (b ~ />/) printf "<%.4f", a / 60; else printf "%.2f", (b > 0) ? a / b : 0 }')
  printf '%-13s %10.4f %10.4f %7.2f | %10s %10s %7s | %7s  %s\n' "$name" "$small" "$large" "$growth" \
    "$rsmall" "$rlarge" "$rgrowth" "$ratio" "$*"
  summary "render pathological $name, $(kb "$LARGE")B" "$large s" "$* $rlarge s" "$ratio" -
done
cat <<EOF
(Seconds: ours the best of $RUNS runs by the renderer's own clock under Wine, with the preview's
 options but no highlighter; the reference by wall time, natively, the best of $RUNS runs for the files
 above and one run of at most 60 s for the pathological inputs. ratio: our time / the reference's;
 holds: at most 2. MiB: peak memory, for ours the working set of the Wine process. growth: the time for
 the $(kb "$LARGE")B input over the time for the $(kb "$SMALL")B input, about 4 when the work grows linearly.)
EOF
