#!/usr/bin/env bash
# Builds the reference fixtures of the dictionary checker with Debian's hunspell program reading the
# same dictionaries:
#  - the en_US dictionary itself (dict/), two texts (a licence and a text with misspellings) each
#    beside "<name>.misspelt", the unique words hunspell reports, and "suggestions.txt", hunspell's
#    suggestions ("word<TAB>s1, s2, ...") for a table of misspellings;
#  - small/: our own small dictionaries, one per rule of the affix file (fixtures/spelling/small), each
#    with "<name>.expected", one "word<TAB>1" (spelt right) or "word<TAB>0" line per word of
#    "<name>.words" as hunspell judges it. hunspell's tokenizer takes letters beyond U+FFFF only when
#    WORDCHARS names them, so astral.aff does; "astral_plain" is the same dictionary without that line,
#    and our checker must judge its words the same.
#   make_spelling_fixtures.sh OUTDIR
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
dict=/usr/share/hunspell
[ -f "$dict/en_US.aff" ] || { echo "No en_US dictionary in $dict (hunspell-en-us)" >&2; exit 1; }
command -v hunspell >/dev/null || { echo "hunspell is not installed" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/dict" "$out/small"
cp "$dict/en_US.aff" "$dict/en_US.dic" "$out/dict/"
cp /usr/share/common-licenses/GPL-3 "$out/licence.txt"
cp "$here/fixtures/spelling/misspelt.txt" "$here/fixtures/spelling/misspellings.tsv" "$out/"
export LC_ALL=C.UTF-8
for f in licence misspelt; do
  hunspell -d "$out/dict/en_US" -i utf-8 -l < "$out/$f.txt" | sort -u > "$out/$f.misspelt"
done
cut -f1 "$out/misspellings.tsv" | hunspell -d "$out/dict/en_US" -i utf-8 -a \
  | sed -n 's/^& \([^ ]*\) [0-9]* [0-9]*: /\1\t/p' > "$out/suggestions.txt"

# One verdict per word: in pipe mode ("^" keeps a word from reading as a command) hunspell answers each
# line with one result line per word it found and an empty line; "*", "+" and "-" mean spelt right.
for aff in "$here"/fixtures/spelling/small/*.aff; do
  name=$(basename "$aff" .aff)
  cp "$aff" "${aff%.aff}.dic" "${aff%.aff}.words" "$out/small/"
  sed 's/^/^/' "$out/small/$name.words" | hunspell -d "$out/small/$name" -i utf-8 -a | tail -n +2 \
    | awk 'NF { print (substr($0, 1, 1) ~ /[*+-]/) ? 1 : 0 }' > "$out/small/$name.verdicts"
  [ "$(wc -l < "$out/small/$name.verdicts")" = "$(wc -l < "$out/small/$name.words")" ] \
    || { echo "hunspell did not take each line of $name.words as one word" >&2; exit 1; }
  paste "$out/small/$name.words" "$out/small/$name.verdicts" > "$out/small/$name.expected"
  rm "$out/small/$name.verdicts"
done
grep -v '^WORDCHARS' "$out/small/astral.aff" > "$out/small/astral_plain.aff"
cp "$out/small/astral.dic" "$out/small/astral_plain.dic"
cp "$out/small/astral.expected" "$out/small/astral_plain.expected"
