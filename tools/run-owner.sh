#!/usr/bin/env bash
# run-owner.sh COMMAND [ARG...]: the one owner of a test's run. It owns the run's process
# group, its one deadline and what is said when the run is stopped; nothing else stops a run.
# - COMMAND runs in a process group (a session) of its own, with the caller's standard input;
#   it is killed if the owner itself is (its parent-death signal).
# - The deadline starts with the owner, when the test starts: the test's time-out
#   (QORB_TEST_TIMEOUT, which qorb_test_timeout hands to every test; an hour by hand) less a
#   margin kept for stopping and clearing the run before CTest's own time-out: a tenth of
#   the time-out, at least 15 s and at most 30 s, and never more than half of it.
# - At the deadline the group is sent SIGTERM (its runners then clear their prefixes), and
#   SIGKILL 5 s before CTest's time-out; COMMAND is reaped, and the owner says when it
#   stopped it and where the run was: the test case it was in, or its last line.
# - When COMMAND ends by itself, whatever is left of its group is killed: nothing of a run
#   outlives it. SIGINT, SIGTERM and SIGHUP sent to the owner go to the group.
# - COMMAND's standard output and standard error go to files without a name that the owner
#   follows to its own as they come: the log keeps both whatever stops the run, and no
#   process of the run (Wine's helpers keep the handles they start with) holds a caller's
#   pipe open. The order between the two channels is kept only within each.
# Tools that must run under an owner (test-prefix.sh, netns-run.sh) start one where they
# have none: `run-owner.sh --owned` tells whether its caller already runs below one.
# Exit status: COMMAND's; 124 when it was stopped at the deadline.
set -u
usage() { echo "usage: run-owner.sh COMMAND [ARG...] | run-owner.sh --owned" >&2; exit 2; }

# owned PID: PID runs below an owner: its session's leader is a child of the owner that
# QORB_RUN_OWNER names (a variable alone, exported in a shell, proves nothing).
owned() {
  local sid
  [[ ${QORB_RUN_OWNER:-} =~ ^[1-9][0-9]*$ ]] || return 1
  sid=$(ps -o sid= -p "$1" 2>/dev/null | tr -d ' ')
  [ -n "$sid" ] && [ "$(ps -o ppid= -p "$sid" 2>/dev/null | tr -d ' ')" = "$QORB_RUN_OWNER" ]
}
[ "${1:-}" = --owned ] && { [ $# -eq 1 ] || usage; owned "$PPID"; exit; }
[ $# -ge 1 ] || usage
owned $$ && exec "$@"

timeout=${QORB_TEST_TIMEOUT:-3600}
if ! [[ $timeout =~ ^[1-9][0-9]*$ ]]; then
  echo "run-owner: QORB_TEST_TIMEOUT must be a whole number of seconds, not '$timeout'" >&2
  exit 2
fi
margin=$((timeout / 10))
((margin < 15)) && margin=15
((margin > 30)) && margin=30
((margin > timeout / 2)) && margin=$((timeout / 2))
begin=$EPOCHREALTIME
deadline=$((${begin%[.,]*} + timeout - margin))

out=$(mktemp) && err=$(mktemp) || { echo "run-owner: cannot make its output files" >&2; exit 97; }
exec {out_fd}>"$out" {err_fd}>"$err"
rm -f -- "$out" "$err"
export QORB_RUN_OWNER=$$
# setsid does not fork here (this child leads no group), so $! leads the session and group.
setsid setpriv --pdeathsig KILL -- "$@" 0<&0 1>&"$out_fd" 2>&"$err_fd" {out_fd}>&- {err_fd}>&- &
command=$!
unset QORB_RUN_OWNER
tail -q -n +1 -s 0.1 --pid="$command" -f "/proc/$$/fd/$out_fd" {out_fd}>&- {err_fd}>&- &
out_follower=$!
tail -q -n +1 -s 0.1 --pid="$command" -f "/proc/$$/fd/$err_fd" {out_fd}>&- {err_fd}>&- >&2 &
err_follower=$!
for signal in INT TERM HUP; do trap "kill -$signal -- -$command 2>/dev/null" "$signal"; done

# wait_for SECONDS: COMMAND reaped, or SECONDS passed (status 255); signals do not end it.
wait_for() {
  local timer ended status
  sleep "$1" &
  timer=$!
  while :; do
    ended=
    wait -n -p ended "$command" "$timer"
    status=$?
    [ "$ended" = "$command" ] && { kill "$timer" 2>/dev/null; wait "$timer"; return $status; }
    [ "$ended" = "$timer" ] && return 255
  done
}

# Where the run was: the GoogleTest case it was in, else its last line.
where() {
  local case last
  case=$(tr -d '\r' <"/proc/$$/fd/$out_fd" | awk '
    /^\[ RUN      \] / { current = $4; next }
    /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / { if ($4 == current) current = "" }
    END { print current }')
  last=$(cat "/proc/$$/fd/$out_fd" "/proc/$$/fd/$err_fd" | tr -d '\r' | grep -v '^[[:space:]]*$' | tail -n 1)
  if [ -n "$case" ]; then echo "it was inside the test $case"
  elif [ -n "$last" ]; then echo "its last line: $last"
  else echo "it had printed nothing"
  fi
}

left=$((deadline - EPOCHSECONDS))
wait_for $((left > 0 ? left : 0))
status=$?
if [ $status -eq 255 ] && kill -0 "$command" 2>/dev/null; then
  kill -TERM -- "-$command" 2>/dev/null
  wait_for $((margin - 5)) || [ $? -ne 255 ] || { kill -KILL -- "-$command" 2>/dev/null; wait "$command"; }
  took=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  # The followers first, so that this report comes after all the run printed.
  wait "$out_follower" "$err_follower"
  {
    echo "run-owner: ${1##*/} was stopped at the test's deadline after $took s, $margin s before the test's time-out of $timeout s"
    echo "run-owner: $(where)"
  } >&2
  status=124
fi
kill -KILL -- "-$command" 2>/dev/null
wait "$out_follower" "$err_follower"
exit $status
