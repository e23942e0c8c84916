#!/usr/bin/env bash
# failure_digest.sh BUILD_FOLDER: after a failed ctest run, prints where each failed test failed (its first
# assertion messages, or the end of its output when it has none), a few lines each, so that the end of
# a long log says why the run failed.
set -u
tmp=$1/Testing/Temporary
[ -s "$tmp/LastTestsFailed.log" ] || exit 0
echo
echo "Where the failed tests failed:"
head -n 6 "$tmp/LastTestsFailed.log" | while IFS=: read -r _ name; do
  [ -n "$name" ] || continue
  echo "$name"
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Testing: " && $3 == name { inside = 1; n = 0; next }
    inside && $0 == "<end of output>" { inside = 0; exit }
    inside { lines[++n] = $0 }
    END {
      printed = 0
      for (i = 1; i <= n && printed < 8; i++)
        if (lines[i] ~ /: Failure$|^\[run_cases\]|crashed|timeout/) {
          for (j = i; j <= n && j < i + 4 && printed < 8; j++) { print "  " lines[j]; printed++ }
          i = j - 1
        }
      if (!printed)
        for (i = (n > 6 ? n - 5 : 1); i <= n; i++) print "  " lines[i]
    }' "$tmp/LastTest.log" | cut -c1-300
done
