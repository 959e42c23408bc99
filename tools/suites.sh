# The suites of tools/run-tests, sourced by it. Each suite runs to its end
# or to its first failing command; a failed suite does not stop the others,
# and the last line counts them all. A new suite is one more line:
#
#     run_suite "what it tests" COMMAND [ARGUMENT...]
#
# where COMMAND is a program or a shell function of the caller.

suites_passed=0
suites_failed=0
suites_failed_names=

# Runs COMMAND in a subshell with `set -e`, so that a function stops at its
# first failing command (it would not inside an `if`), and counts it.
run_suite() {
  suite_name=$1
  shift
  echo "=== $suite_name"
  case $- in *e*) suite_errexit=1 ;; *) suite_errexit= ;; esac
  set +e
  (set -e; "$@")
  suite_status=$?
  [ -n "$suite_errexit" ] && set -e
  if [ "$suite_status" -eq 0 ]; then
    suites_passed=$((suites_passed + 1))
  else
    suites_failed=$((suites_failed + 1))
    suites_failed_names="$suites_failed_names
  $suite_name (status $suite_status)"
  fi
  return 0
}

# The suites that failed, then "N passed, N failed"; fails when any did.
finish_suites() {
  if [ "$suites_failed" -gt 0 ]; then
    echo "Failed:$suites_failed_names"
  fi
  echo "$suites_passed passed, $suites_failed failed"
  [ "$suites_failed" -eq 0 ]
}
