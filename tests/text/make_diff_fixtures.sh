#!/usr/bin/env bash
# Builds the reference fixtures of the line diff tests on the build machine: pairs of texts made by
# random edit scripts (tests/text/fixtures/make_diff_pairs.py), and for each pair the number of removed
# plus inserted lines that GNU diff --minimal and git diff --no-index --minimal find. A shortest edit
# script has one size, so both must agree with each other and with Orvane's line diff.
#   make_diff_fixtures.sh OUTDIR   (writes OUTDIR/*.old, OUTDIR/*.new and OUTDIR/counts.txt)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
rm -rf "$out"
mkdir -p "$out"
python3 "$here/fixtures/make_diff_pairs.py" "$out"
# No user or system git settings (another diff algorithm, external diff drivers) may change the counts.
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
counts=$out/counts.txt
: > "$counts"
for old in "$out"/*.old; do
  name=$(basename "$old" .old)
  new=$out/$name.new
  # Both tools exit with 1 when the files differ.
  by_diff=$( (diff --minimal "$old" "$new" || true) | grep -c '^[<>]' || true)
  by_git=$( (git diff --no-index --no-ext-diff --minimal --numstat "$old" "$new" || true) \
            | awk '{ n += $1 + $2 } END { print n + 0 }')
  echo "$name $by_diff $by_git" >> "$counts"
done
