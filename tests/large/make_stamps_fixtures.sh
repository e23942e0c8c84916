#!/usr/bin/env bash
# Builds the time-stamp fixtures of the large-file go-to-time tests with awk on the build machine:
#  - "midnight.log": a log of times of day from 22:30 that runs past midnight, with indented lines
#    without a time between the entries;
#  - "midnight.targets": for each target time, the target rolled forward from the log's first time and
#    the offset of the first line whose rolled time is at or after it (-1: none), by the rule that a
#    time earlier than the first one belongs to the next day;
#  - "midnight.range": the first time and the last rolled time of the log, in milliseconds.
#   make_stamps_fixtures.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
export LC_ALL=C

awk 'BEGIN {
    day = 86400000; t = (22 * 3600 + 30 * 60) * 1000
    for (i = 0; i < 70000; ++i) {
        ms = t % day
        printf "%02d:%02d:%02d.%03d entry %d of the night shift\n", int(ms / 3600000), int(ms / 60000) % 60,
               int(ms / 1000) % 60, ms % 1000, i
        if (i % 5 == 4) printf "    at frame %d\n", i
        t += 173
    }
}' > "$out/midnight.log"

# The targets as typed: times of day, some before the first time of the log.
targets="22:00:00.000 22:30:00.000 22:30:00.001 23:59:59.999 00:00:00.000 00:15:00.000 01:00:00.050 01:51:50.000 01:52:00.000"
awk -v targets="$targets" -v rangefile="$out/midnight.range" '
function stamp(text,   h, m, s, f) {
    if (text !~ /^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9][0-9]/) return -1
    h = substr(text, 1, 2); m = substr(text, 4, 2); s = substr(text, 7, 2); f = substr(text, 10, 3)
    return ((h * 60 + m) * 60 + s) * 1000 + f
}
function roll(ms) { return ms < first ? ms + 86400000 : ms }
BEGIN { n = 0; offset = 0 }
{
    ms = stamp($0)
    if (ms >= 0) {
        if (n == 0) first = ms
        rolled[n] = roll(ms); at[n] = offset; ++n
    }
    offset += length($0) + 1
}
END {
    printf "%d %d\n", first, rolled[n - 1] > rangefile
    count = split(targets, list, " ")
    for (k = 1; k <= count; ++k) {
        target = roll(stamp(list[k])); found = -1
        for (i = 0; i < n; ++i) if (rolled[i] >= target) { found = at[i]; break }
        printf "%d %d\n", target, found
    }
}' "$out/midnight.log" > "$out/midnight.targets"
