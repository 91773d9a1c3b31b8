#!/usr/bin/env bash
# run_owner_test.sh: what a command prints reaches the owner's caller as printed, channel
# by channel, and its exit status is the owner's; the owner adds nothing of its own (such as
# the shell's report of a helper it killed) to either channel. A table of commands, each run
# several times, since what an owner could add depends on which of its processes ends
# first. Then SIGTERM and SIGHUP to the owner (SIGINT too goes the same way, but a job
# started in the background of a script, as here, ignores it): passed on to the command,
# whose clearing the owner waits for (it is killed with the owner otherwise), its status
# the owner's.
set -u
owner=$(dirname "$0")/run-owner.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d) || fail "mktemp"
pid=
# An owner this test started and did not see end is ended with it (SIGTERM: it passes it on).
trap '[ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; rm -rf -- "$work"' EXIT

# LABEL, COMMAND (sh -c), its standard output, its standard error, its exit status.
cases=(
  "quiet"                    'exit 0'                               ''        ''      0
  "both channels"            'echo out; echo err >&2'               'out'     'err'   0
  "a failure status"         'echo out; echo err >&2; exit 3'       'out'     'err'   3
  "a child left behind"      'sleep 30 & echo out'                  'out'     ''      0
  "a slow end"               'sleep 0.3; echo err >&2'              ''        'err'   0
)
for ((i = 0; i < ${#cases[@]}; i += 5)); do
  label=${cases[i]} command=${cases[i + 1]} want_out=${cases[i + 2]} want_err=${cases[i + 3]}
  want_status=${cases[i + 4]}
  for run in 1 2 3 4 5 6 7 8; do
    QORB_TEST_TIMEOUT=60 "$owner" sh -c "$command" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" -eq "$want_status" ] || fail "$label (run $run): exit status $status, not $want_status"
    [ "$(cat "$work/out")" = "$want_out" ] ||
      fail "$label (run $run): standard output '$(cat "$work/out")', not '$want_out'"
    [ "$(cat "$work/err")" = "$want_err" ] ||
      fail "$label (run $run): standard error '$(cat "$work/err")', not '$want_err'"
  done
done

# A command that clears for a while on a signal, as a test's runner clears its prefix.
clearing='trap "sleep 1; echo cleared >\"\$1\"; echo \"cleared on \$2\"; exit 7" $2
  : >"$1.ready"; sleep 60 & wait $!'
for signal in TERM HUP; do
  rm -f "$work/cleared" "$work/cleared.ready"
  QORB_TEST_TIMEOUT=120 "$owner" bash -c "$clearing" sh "$work/cleared" "$signal" \
    >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  for _ in $(seq 100); do [ -e "$work/cleared.ready" ] && break; sleep 0.1; done
  [ -e "$work/cleared.ready" ] || fail "SIG$signal: the command did not start"
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  pid=
  [ -e "$work/cleared" ] || fail "SIG$signal: the command did not finish its clearing:"$'\n'"$(cat "$work/err")"
  [ "$status" -eq 7 ] || fail "SIG$signal: the owner exited $status, not the command's 7"
  [ "$(cat "$work/out")" = "cleared on $signal" ] ||
    fail "SIG$signal: standard output '$(cat "$work/out")'"
  [ ! -s "$work/err" ] || fail "SIG$signal: standard error '$(cat "$work/err")'"
done
echo "run-owner.sh passes its command's output and status through, adding nothing, and passes signals on"
