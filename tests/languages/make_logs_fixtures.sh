#!/usr/bin/env bash
# Builds the reference fixtures of the log tests with tools of the build machine:
#  - calendar.txt: days since 1970 of dates from year 1 to 9999, and of days past a month's end, by
#    Python's datetime (tests/languages/fixtures/log_calendar.py);
#  - literals.tsv: generated regular expressions and lines with whether node's RegExp finds the
#    expression in the line (tests/languages/fixtures/log_literals.js).
#   make_logs_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
rm -rf "$out"
mkdir -p "$out"
python3 "$here/fixtures/log_calendar.py" "$out/calendar.txt"
node "$here/fixtures/log_literals.js" "$out/literals.tsv"
