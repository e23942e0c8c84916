# Shared by the tests of the scripts (sourced): check DESCRIPTION COMMAND... runs the command, says "ok"
# or "FAILED" with the description, and counts the failures in $failures.
failures=0
check() {
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
