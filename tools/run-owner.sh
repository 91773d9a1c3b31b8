#!/usr/bin/env bash
# run-owner.sh COMMAND [ARG...]: the one owner of a test's run: its process group, its one
# deadline and what is said when it is stopped. COMMAND runs in a session (and process group)
# of its own, with the caller's standard input, and is killed if the owner is (parent-death
# signal). The deadline starts with the owner, when the test starts: the test's time-out
# (QORB_TEST_TIMEOUT, set by qorb_test_timeout; an hour by hand) less a margin for clearing
# the run before CTest's time-out: a tenth of it, 20 to 40 s, never more than half of it.
# There the group gets SIGTERM (its runners then clear their prefixes), and SIGKILL 10 s before
# CTest's time-out (half the margin where it is less than 20 s), which leaves the report room
# on a loaded machine; COMMAND is reaped, and the owner says where it was (the test case, else its
# last line), exit status 124. When COMMAND ends by itself, what is left of its group is
# killed. SIGINT, SIGTERM and SIGHUP to the owner go to the group. COMMAND's standard output
# and error go to files without a name that the owner follows to its own as they come: the
# log keeps both channels whatever stops the run (in order within each), and no process of
# the run (Wine's helpers keep their first handles) holds a caller's pipe.
# run-owner.sh --owned: whether the caller already runs below an owner (test-prefix.sh and
# netns-run.sh start one where not). run-owner.sh --where OUT [FILE...]: where a run that
# printed OUT (its standard output) and FILE... was, as said at a deadline.
set -u
usage() { echo "usage: run-owner.sh COMMAND [ARG...] | --owned | --where OUT [FILE...]" >&2; exit 2; }

# owned PID: PID's session leader is a child of the owner QORB_RUN_OWNER names (the variable
# alone, exported in a shell, proves nothing).
owned() {
  local sid
  [[ ${QORB_RUN_OWNER:-} =~ ^[1-9][0-9]*$ ]] && sid=$(ps -o sid= -p "$1" | tr -d ' ') && [ -n "$sid" ] &&
    [ "$(ps -o ppid= -p "$sid" | tr -d ' ')" = "$QORB_RUN_OWNER" ]
}
where() {
  local case last
  case=$(tr -d '\r' <"$1" | awk '/^\[ RUN      \] / { current = $4; next }
    /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / { if ($4 == current) current = "" }
    END { print current }')
  last=$(cat "$@" | tr -d '\r' | grep -v '^[[:space:]]*$' | tail -n 1)
  if [ -n "$case" ]; then echo "it was inside the test $case"
  elif [ -n "$last" ]; then echo "its last line: $last"; fi
}
case ${1:-} in
  --owned) [ $# -eq 1 ] || usage; owned "$PPID"; exit ;;
  --where) [ $# -ge 2 ] || usage; shift; where "$@"; exit 0 ;;
  '') usage ;;
esac
owned $$ && exec "$@"

timeout=${QORB_TEST_TIMEOUT:-3600}
[[ $timeout =~ ^[1-9][0-9]*$ ]] ||
  { echo "run-owner: QORB_TEST_TIMEOUT must be a whole number of seconds, not '$timeout'" >&2; exit 2; }
margin=$((timeout / 10 < 20 ? 20 : timeout / 10 > 40 ? 40 : timeout / 10))
((margin > timeout / 2)) && margin=$((timeout / 2))
begin=$EPOCHREALTIME
deadline=$((${begin%[.,]*} + timeout - margin))

out=$(mktemp) && err=$(mktemp) || { echo "run-owner: cannot make its output files" >&2; exit 97; }
exec {out_fd}>"$out" {err_fd}>"$err"
rm -f -- "$out" "$err"
# setsid does not fork here (this child leads no group), so $! leads the session and group.
QORB_RUN_OWNER=$$ setsid setpriv --pdeathsig KILL -- "$@" 0<&0 1>&"$out_fd" 2>&"$err_fd" {out_fd}>&- {err_fd}>&- &
command=$!
tail -q -n +1 -s 0.1 --pid="$command" -f "/proc/$$/fd/$out_fd" {out_fd}>&- {err_fd}>&- &
followers=$!
tail -q -n +1 -s 0.1 --pid="$command" -f "/proc/$$/fd/$err_fd" {out_fd}>&- {err_fd}>&- >&2 &
followers+=" $!"
for signal in INT TERM HUP; do trap "kill -$signal -- -$command 2>/dev/null" "$signal"; done

# wait_for SECONDS: COMMAND reaped (its status), or SECONDS passed (255); signals do not end it.
wait_for() {
  local ended status
  sleep "$1" &
  # A trap run during the wait leaves `ended` unset, not empty.
  while ended=; wait -n -p ended "$command" $!; status=$?; [ -z "${ended:-}" ]; do :; done
  [ "$ended" = "$command" ] || return 255
  # SIGKILL: a child not yet become `sleep` would run the owner's signal traps. Disowned
  # first, or the shell reports the kill ("Killed") into the run's standard error.
  disown $! 2>/dev/null
  kill -KILL $! 2>/dev/null
  return $status
}

left=$((deadline - EPOCHSECONDS))
wait_for $((left > 0 ? left : 0))
status=$?
if [ $status -eq 255 ]; then
  kill -TERM -- "-$command" 2>/dev/null
  wait_for $((margin >= 20 ? margin - 10 : margin / 2)) || [ $? -ne 255 ] || {
    # Disowned first, or the shell reports the kill ("Killed") into the run's standard error.
    disown "$command"
    kill -KILL -- "-$command" 2>/dev/null
    while kill -0 "$command" 2>/dev/null; do sleep 0.1; done
  }
  took=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  wait $followers  # so that this comes after all the run printed
  said=$(where "/proc/$$/fd/$out_fd" "/proc/$$/fd/$err_fd")
  echo "run-owner: ${1##*/} was stopped at the test's deadline after $took s, $margin s before the test's time-out of $timeout s" >&2
  echo "run-owner: ${said:-it had printed nothing}" >&2
  status=124
fi
kill -KILL -- "-$command" 2>/dev/null
wait $followers
exit $status
