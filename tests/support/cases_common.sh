# Shared by run_cases.sh and run_case.sh (sourced); builtins only, as run_case.sh runs for every case.

# SESSION: the ctest run that started this script, as its process id and start time. A runner's
# verdicts count only for the cases' tests of the same ctest run.
find_session() {
  local stat
  SESSION=none
  read -r stat < "/proc/$PPID/stat" 2>/dev/null || return 0
  set -- ${stat##*) }   # the fields after the program's name; its start time is the 20th
  SESSION="$PPID ${20}"
}
find_session

# CASE_FILE: the file in a runner's results that holds a case's verdict and output.
case_file() {   # case_file DIR NAME
  CASE_FILE=$1/cases/${2//\//%}
}
