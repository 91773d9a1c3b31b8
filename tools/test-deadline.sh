# Sourced: the deadline by which a test's runner ends what it runs, a little before CTest's
# time-out of the test, so that a program that hangs is stopped, reported and cleaned up by
# its runner rather than killed with it. CTest hands the test's time-out to the runner as
# QORB_TEST_TIMEOUT (cmake/QorbTestTimeout.cmake sets both); the first runner of a test turns
# it into QORB_TEST_DEADLINE, seconds since the epoch, which the runners it starts inherit.

# test_deadline_margin SECONDS: the part of a time-out kept for reporting and cleaning up:
# a tenth of it, at least 5 s and at most 30 s, never more than half of it.
test_deadline_margin() {
  local margin=$(($1 / 10))
  ((margin < 5)) && margin=5
  ((margin > 30)) && margin=30
  ((margin > $1 / 2)) && margin=$(($1 / 2))
  echo "$margin"
}

# test_deadline_begin [DEFAULT]: exports QORB_TEST_DEADLINE unless an outer runner did, from
# QORB_TEST_TIMEOUT, else from DEFAULT seconds, else there is none. Fails, saying why, on a
# value that is not a whole number of seconds.
test_deadline_begin() {
  if [ -n "${QORB_TEST_DEADLINE:-}" ]; then
    [[ $QORB_TEST_DEADLINE =~ ^[1-9][0-9]*$ ]] && return 0
    echo "${0##*/}: QORB_TEST_DEADLINE must be a time in seconds since the epoch, not '$QORB_TEST_DEADLINE'" >&2
    return 1
  fi
  local timeout=${QORB_TEST_TIMEOUT:-${1:-}}
  [ -n "$timeout" ] || return 0
  if ! [[ $timeout =~ ^[1-9][0-9]*$ ]]; then
    echo "${0##*/}: QORB_TEST_TIMEOUT must be a whole number of seconds, not '$timeout'" >&2
    return 1
  fi
  export QORB_TEST_TIMEOUT=$timeout
  export QORB_TEST_DEADLINE=$((EPOCHSECONDS + timeout - $(test_deadline_margin "$timeout")))
}

# test_deadline_said: how the deadline stands to the test's time-out, for a runner's report.
test_deadline_said() {
  if [[ ${QORB_TEST_TIMEOUT:-} =~ ^[1-9][0-9]*$ ]]; then
    echo "$(test_deadline_margin "$QORB_TEST_TIMEOUT") s before the test's time-out of $QORB_TEST_TIMEOUT s"
  else
    echo "the time QORB_TEST_DEADLINE names"
  fi
}

# end_child PID: PID, while it is a child of this script, and every process below it, with
# SIGKILL; each is stopped before its children are listed, so that none starts another
# meanwhile. Wait for PID with stderr on /dev/null: bash reports a job killed so.
# Subshells of this script are ended with SIGKILL only: bash 5.2 runs the script's traps,
# its EXIT trap too, in a subshell that another signal ends before it has reset them.
end_child() {
  is_child "$1" && end_tree "$1"
  return 0
}
# is_child PID: PID is a child of this script still, not a process that took its number.
is_child() { [ "$(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ')" = "$$" ]; }
end_tree() {
  local child
  kill -STOP "$1" 2>/dev/null || return 0
  for child in $(ps -o pid= --ppid "$1"); do end_tree "$child"; done
  kill -KILL "$1" 2>/dev/null
}

# pause SECONDS: waits without a process of its own, so that nothing is left waiting
# when the shell that pauses is ended.
pause() { read -rt "$1" <> <(:); return 0; }

# wait_child PID SECONDS: PID's status once the child PID has ended; ended by end_child if
# it runs SECONDS longer.
wait_child() {
  local timer status
  (pause "$2" && end_child "$1") &
  timer=$!
  wait "$1" 2>/dev/null
  status=$?
  kill -KILL "$timer" 2>/dev/null
  wait "$timer" 2>/dev/null
  return $status
}

# deadline_guard GRACE COMMAND [ARG...]: runs COMMAND (a function of the caller, say) in the
# background once the deadline has passed by GRACE seconds; deadline_guard_end takes the guard
# back. Where there is no deadline there is no guard.
deadline_guard() {
  deadline_guard_pid=
  [ -n "${QORB_TEST_DEADLINE:-}" ] || return 0
  local now=${EPOCHREALTIME/[.,]/} left
  left=$(((QORB_TEST_DEADLINE + $1) * 1000000 - 10#$now))
  shift
  ((left < 0)) && left=0
  (pause "$((left / 1000000)).$(printf '%06d' $((left % 1000000)))" && "$@") &
  deadline_guard_pid=$!
}
deadline_guard_end() {
  [ -n "${deadline_guard_pid:-}" ] || return 0
  kill -KILL "$deadline_guard_pid" 2>/dev/null
  wait "$deadline_guard_pid" 2>/dev/null
  deadline_guard_pid=
}
