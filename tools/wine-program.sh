#!/usr/bin/env bash
# wine-program.sh PROGRAM [ARG...]: runs one Windows program under Wine in the prefix that
# WINEPREFIX names and exits with its status. What it prints goes to files, shown as it
# comes: Wine's helpers inherit the first program's stdio and would hold a caller's pipes.
# It owns one program's run and report, no deadline: the supervisor of its run
# (tools/supervisor.py) stops it with SIGTERM, reported once Wine has ended, with all that
# went to standard error.
# Wine's error channel stays on. When the program succeeds, Wine's own lines are left
# out; when it fails, everything is printed, then a summary on stderr: its exit status and
# what it means, or the signal that killed it, after how long, and how far it got (the
# test it stopped in, its last line, or that Wine never got it started). Programs of this
# build tree say when their own code starts (the file QORB_STARTED_FILE names), which
# tells a program that Wine could not start from one that died before it printed anything.
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
if [ $# -lt 1 ]; then
  echo "usage: wine-program.sh PROGRAM [ARG...]" >&2
  exit 2
fi
. "$here/wine-env.sh"
export WINEDEBUG=fixme-all

# In the run's own folder where a test run gives one, so that a run killed with its test
# leaves nothing that the next run does not clear.
work=$(mktemp -d "${QORB_SCRATCH_DIR:-${TMPDIR:-/tmp}}/wine-program.XXXXXX") || exit 97
trap 'rm -rf -- "$work"' EXIT

export QORB_STARTED_FILE="Z:$work/started"
: >"$work/out"

# Shown as it comes by a follower, which ends (showing what is left) once the sentinel does.
sleep infinity &
sentinel=$!
tail -n +1 -s 0.05 --pid="$sentinel" -f "$work/out" &
follower=$!
# A signal (the supervisor stopping the run, which signals Wine too) is reported once Wine
# has ended: Wine runs below a waiter (supervisor.py --how-ended) that passes a signal on to
# it, returns only once it has ended and writes whether a signal killed it, which a status
# cannot tell from an exit with 128 + N (0xC0000094 ends a program with 148).
signal=
for s in TERM INT HUP; do trap "signal=$s" $s; done
begin=$EPOCHREALTIME
wine_start "$here/supervisor.py" --how-ended "$work/ended" wine "$@" >"$work/out" 2>"$work/err" </dev/null
rc=$?
end=$EPOCHREALTIME
# Bounded, as a number taken over meanwhile by another process would keep the follower.
# Ended with SIGKILL: a child that a catchable signal reaches before it has become `sleep`
# runs this script's exit trap, which takes the run's files away while the report still
# needs them. Disowned first, or the shell reports the kill ("Killed") into the program's
# standard error.
disown "$sentinel" 2>/dev/null
kill -KILL "$sentinel" 2>/dev/null
sleep 2 &
wait -n "$follower" $! 2>/dev/null
disown "$follower" $! 2>/dev/null
kill -KILL "$follower" $! 2>/dev/null

wine_lines='^([0-9a-f]{4}:)?(err|fixme|warn|trace):|^wine: |^wineserver: |^Read the Wine Developers Guide'

# The meaning of a Windows exit status as the shell sees it (its low byte).
meaning() {
  case $1 in
    1) echo "the program reported a failure" ;;
    3) echo "abort(): a failed check or an exception nobody caught" ;;
    5) echo "an access violation (0xC0000005): the program crashed" ;;
    9) echo "a fail-fast exit (0xC0000409), such as a stack buffer overrun" ;;
    53) echo "a DLL the program needs could not be loaded" ;;
    97) echo "no Wine prefix could be prepared" ;;
    126 | 127) echo "Wine itself could not be run" ;;
    253) echo "a stack overflow (0xC00000FD)" ;;
    *) echo "see the program's output" ;;
  esac
}

# How far the program got: the GoogleTest case it was in, else its last line (as the run's
# owner says it), else whether its own code started.
progress() {
  local where
  where=$("$here/supervisor.py" --where "$work/out" <(wine_output "$work/err" | grep -vE "$wine_lines"))
  if [ -n "$where" ]; then
    echo "$where"
  elif [ -f "$1" ] && grep -qaF 'qorb-program-start' "$1"; then
    [ -e "$work/started" ] && echo "its own code started, but it printed nothing" ||
      echo "Wine never got it to its own code: it could not be started (Wine's messages are above)"
  else
    echo "it printed nothing"
  fi
}

if [ $rc -eq 0 ]; then
  wine_output "$work/err" | grep -vE "$wine_lines" >&2
  exit 0
fi
wine_output "$work/err" >&2
took=$(awk -v a="$begin" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
{
  how=unknown number=
  read -r how number <"$work/ended" 2>/dev/null
  if [ -n "$signal" ]; then
    printf 'wine-program: %s was stopped by SIG%s after %s s in %s\n' "$(basename "$1")" "$signal" \
      "$took" "$WINEPREFIX"
  elif [ "$how" = signal ]; then
    printf 'wine-program: %s was killed by signal %d (SIG%s) after %s s in %s\n' "$(basename "$1")" \
      "$number" "$(kill -l "$number")" "$took" "$WINEPREFIX"
  elif [ "$how" != exit ]; then
    printf 'wine-program: %s ended with status %d after %s s in %s: its waiter was killed before it could tell how\n' \
      "$(basename "$1")" "$rc" "$took" "$WINEPREFIX"
  else
    printf 'wine-program: %s exited with status %d (%s) after %s s in %s\n' "$(basename "$1")" "$rc" \
      "$(meaning $rc)" "$took" "$WINEPREFIX"
  fi
  echo "wine-program: $(progress "$1")"
} >&2
exit $rc
