#!/usr/bin/env bash
# Builds the reference results of the search tests with the build machine's own tools:
#  - licence.txt: the GPL-3 text of Debian's base-files;
#  - grep_counts.txt: for each case of tests/data/search/grep_cases.tsv, `grep -o | wc -l` on it;
#  - sed_<n>.txt: for the n-th case of tests/data/search/sed_cases.tsv, `sed -E s/.../.../g` of it;
#  - python_counts.txt: for each pattern of tests/data/search/python_cases.txt, the matches that
#    Python's re finds with IGNORECASE, line by line, in tests/data/search/unicode_lines.txt.
#   make_search_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/search"
out=$1
mkdir -p "$out"
cp /usr/share/common-licenses/GPL-3 "$out/licence.txt"

: > "$out/grep_counts.txt"
while IFS=$'\t' read -r mode flags pattern; do
  case "$mode" in '#'*|'') continue;; esac
  opts=(-o "-$mode")
  case "$flags" in *i*) opts+=(-i);; esac
  case "$flags" in *w*) opts+=(-w);; esac
  { grep "${opts[@]}" -e "$pattern" "$out/licence.txt" || true; } | wc -l >> "$out/grep_counts.txt"
done < "$data/grep_cases.tsv"

n=0
while IFS=$'\t' read -r pattern sedReplacement ours; do
  case "$pattern" in '#'*|'') continue;; esac
  sed -E "s/$pattern/$sedReplacement/g" "$out/licence.txt" > "$out/sed_$n.txt"
  n=$((n + 1))
done < "$data/sed_cases.tsv"

python3 "$here/fixtures/python_reference.py" "$data/python_cases.txt" "$data/unicode_lines.txt" \
  > "$out/python_counts.txt"
