#!/usr/bin/env bash
# Builds the reference fixtures of the dictionary checker with Debian's hunspell program reading the
# same en_US dictionary: the dictionary itself (dict/), two texts (a licence and a text with
# misspellings) each beside "<name>.misspelt", the unique words hunspell reports, and
# "suggestions.txt", hunspell's suggestions ("word<TAB>s1, s2, ...") for a table of misspellings.
#   make_spelling_fixtures.sh OUTDIR
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
dict=/usr/share/hunspell
[ -f "$dict/en_US.aff" ] || { echo "No en_US dictionary in $dict (hunspell-en-us)" >&2; exit 1; }
command -v hunspell >/dev/null || { echo "hunspell is not installed" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/dict"
cp "$dict/en_US.aff" "$dict/en_US.dic" "$out/dict/"
cp /usr/share/common-licenses/GPL-3 "$out/licence.txt"
cp "$here/fixtures/spelling/misspelt.txt" "$here/fixtures/spelling/misspellings.tsv" "$out/"
export LC_ALL=C.UTF-8
for f in licence misspelt; do
  hunspell -d "$out/dict/en_US" -i utf-8 -l < "$out/$f.txt" | sort -u > "$out/$f.misspelt"
done
cut -f1 "$out/misspellings.tsv" | hunspell -d "$out/dict/en_US" -i utf-8 -a \
  | sed -n 's/^& \([^ ]*\) [0-9]* [0-9]*: /\1\t/p' > "$out/suggestions.txt"
