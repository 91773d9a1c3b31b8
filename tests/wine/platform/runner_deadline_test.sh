#!/usr/bin/env bash
# runner_deadline_test.sh ROOT WINE_TEST PROBE BASE: a Windows test that writes to standard
# error and hangs. Under CTest, with a short time-out set as every test of the tree sets it,
# the supervisor of its run stops it at its deadline, before CTest's time-out (the test
# fails; it does not time out), having shown what it printed on both channels and the test
# case it hung in; a test script that hangs in Wine alone is stopped too. Nothing of either
# run is left: no process of its prefix (its wineserver included), no run folder in BASE,
# no work, output or socket folder. A CTest killed with its whole process group (as a
# stopped test loop or a CI's time-out kills it) leaves nothing either: the supervisor,
# outside that group, clears the run. A run killed all the same, its supervisor too, is
# cleared by the next run. The three go side by side; the next run starts as soon as the
# harshly killed one is dead, beside the wait for the rest.
# Each step says when it is done, and each wait has a deadline in seconds of its own (not
# in rounds of a loop, which a loaded machine makes many times longer), so that a step that
# does not come names itself long before the test's time-out.
set -u
root=$1 wine_test=$2 probe=$3 base=$4
# Room for Wine to reach the hang on a loaded machine (a fresh prefix, then the probe: up to
# 37 s with four such runs at once), the deadline at 40 s, and 15 s for a stopped run to
# clear before the supervisor's SIGKILL.
timeout=60
margin=20
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { grep -qF -- "$1" <<<"$2" || fail "no '$1' in:"$'\n'"$2"; }
say() { echo "runner_deadline_test: at $SECONDS s: $*"; }

# await SECONDS WHAT COMMAND...: until COMMAND succeeds; FAIL naming WHAT after SECONDS.
await() {
  local seconds=$1 what=$2 give_up=$((SECONDS + $1))
  shift 2
  until "$@"; do
    [ $SECONDS -lt $give_up ] || fail "$what: not within $seconds s"
    sleep 0.2
  done
  say "$what"
}

scratch=$(mktemp -d) || fail "cannot make a scratch folder"
helpers=()
cleanup() {
  local pid
  for pid in "${helpers[@]}"; do kill -KILL -- "-$pid" "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The run folder a runner's report names.
run_named_in() {
  local line
  line=$(grep -F " in $base/run." <<<"$1" | head -n 1)
  [ -n "$line" ] || fail "no run folder of $base named in:"$'\n'"$1"
  echo "$base/${line##*" in $base/"}"
}

# The processes of Wine that run in prefixes whose names start with PREFIX, comma-separated.
prefix_processes() {
  grep -lzF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | paste -sd,
}

# What is left of the run RUN once whichever run clears it has done so (it holds the lock
# meanwhile); SOCKETS, where given, is its server's socket folder.
left_of() {
  local run=$1 sockets=${2:-} pids
  { flock -w 60 8; } 2>/dev/null 8<"$run/.qorb-lock"
  [ -e "$run" ] && echo "its folder $run"
  [ -n "$sockets" ] && [ -e "$sockets" ] && echo "its socket folder $sockets"
  pids=$(grep -lzxF "WINEPREFIX=$run" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | paste -sd,)
  [ -n "$pids" ] && echo "processes of its prefix:"$'\n'"$(ps -o pid=,args= -p "$pids")"
  return 0
}

# CTest's block of output for the test NAME in LOG.
block_of() {
  awk -v name="$1" '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = index($0, ": " name " ") > 0; }
                    /tests passed, / { inside = 0 } inside' "$2"
}

# configure DIR BASE: the CTest project in DIR, its hung_runner's prefixes in BASE.
configure() {
  cmake -S "$root/tests/wine/platform/deadline_project" -B "$1" -G Ninja \
    "-DQORB_SOURCE_DIR=$root" "-DQORB_WINE_TEST=$wine_test" "-DQORB_PROBE=$probe" \
    "-DQORB_TEST_PREFIXES=$2" "-DQORB_TIMEOUT=$timeout" >"$1.log" 2>&1 ||
    fail "the CTest project did not configure:"$'\n'"$(cat "$1.log")"
}

# Work folders and socket folders of these runs are made in tmp, to be counted.
tmp=$scratch/tmp
mkdir "$tmp" || fail "cannot make $tmp"
# The hung runs that wait for their deadline start first: the test waits for them longest.
configure "$scratch/project" "$base"
(cd "$scratch/project" && TMPDIR=$tmp ctest -j2 -R 'hung_(program|script)' --output-on-failure) \
  >"$scratch/ctest.log" 2>&1 &
stopped=$!
helpers+=($stopped)
say "the hung program and script started, under CTest"

# A run killed all the same, its supervisor too: the command's process group (which the
# supervisor made) and then the supervisor. Left to the next run in BASE to clear.
setsid "$root/tools/supervisor.py" "$wine_test" "$probe" >"$scratch/harsh.log" 2>&1 &
supervisor=$!
helpers+=($supervisor)
say "the run to be killed with its supervisor started"

# A CTest killed with its whole process group once its test hangs. Its runs go in a base
# of their own, whose template links BASE's, so that what they leave is theirs.
killed_base=$scratch/killed-base
"$root/tests/wine/platform/linked_base.sh" "$base" "$killed_base" || fail "cannot make $killed_base"
configure "$scratch/killed" "$killed_base"
(cd "$scratch/killed" && exec setsid env TMPDIR=$tmp ctest -V -R hung_runner) >"$scratch/killed.log" 2>&1 &
ctest=$!
helpers+=($ctest)
say "the CTest to be killed started"

# running PID LOG: PID runs; where it has ended, FAIL with what it printed in LOG.
running() { kill -0 "$1" 2>/dev/null || fail "it ended before it was killed:"$'\n'"$(cat "$2")"; }
# hangs LOG PID: the probe's run (PID, printing to LOG) is inside its hanging case; streamed,
# so what it printed is out before it ends.
hangs() { running "$2" "$1" && grep -qF "[ RUN      ] RunnerHangProbe.Hangs" "$1"; }

await 60 "the run to be killed with its supervisor hangs" hangs "$scratch/harsh.log" "$supervisor"
command=$(pgrep -P "$supervisor" -f test-prefix.sh)
[ -n "$command" ] || fail "the supervisor $supervisor runs no test-prefix.sh"
run=$(tr '\0' '\n' 2>/dev/null <"/proc/$(pgrep -P "$command" | head -n 1)/environ" | sed -n 's/^WINEPREFIX=//p')
[ -n "$run" ] || fail "the harshly killed run's runner names no prefix"
if [ -f "$run/wineserver" ]; then
  sockets=${TMPDIR:-/tmp}/$(cat "$run/wineserver")
else
  sockets=/run/user/$(id -u)/wine/$(printf 'server-%x-%x' "$(stat -c %d "$run")" "$(stat -c %i "$run")")
fi
[ -d "$sockets" ] || fail "the run's socket folder is not where it was looked for: $sockets"
kill -KILL -- "-$command"
kill -KILL "$supervisor"
wait "$supervisor" 2>/dev/null
[ -d "$run" ] || fail "the kill left no run folder, so the next run is not put to the test"
say "the run and its supervisor killed; the next run starts"
"$wine_test" "$probe" --gtest_filter=RunnerHangProbe.Passes >"$scratch/next.log" 2>&1 </dev/null &
next=$!
helpers+=($next)

await 60 "the CTest to be killed hangs" hangs "$scratch/killed.log" "$ctest"
[ -n "$(prefix_processes "$killed_base/run.")" ] || fail "no process of the killed CTest's run names its prefix"
kill -KILL -- "-$ctest"
say "the CTest killed with its process group"
# What the killed CTest's run left in its base, besides the template and the base's own lock.
killed_left() { ls -A "$killed_base" | grep -vx -e template -e .qorb-lock; }
cleared() { [ -z "$(prefix_processes "$killed_base/run.")" ] && [ -z "$(killed_left)" ]; }
give_up=$((SECONDS + 60))
until cleared || [ $SECONDS -ge $give_up ]; do sleep 0.2; done
left=$(killed_left)
[ -z "$left" ] || fail "a CTest killed with its process group left in $killed_base: $left"
pids=$(prefix_processes "$killed_base/run.")
[ -z "$pids" ] || fail "a CTest killed with its process group left running:"$'\n'"$(ps -o pid=,args= -p "$pids")"
say "the killed CTest's run is cleared"

wait "$next" || fail "the run after the killed one failed:"$'\n'"$(cat "$scratch/next.log")"
left=$(left_of "$run" "$sockets")
[ -z "$left" ] || fail "the killed run left behind, after the next run:"$'\n'"$left"
say "the next run passed and cleared the killed run"

wait "$stopped" && fail "CTest passed tests that hang:"$'\n'"$(cat "$scratch/ctest.log")"
say "CTest's hung tests ended"
cat "$scratch/ctest.log"
for test in hung_program hung_script; do
  block=$(block_of "$test" "$scratch/ctest.log")
  expect "Test #" "$block"
  expect "***Failed" "$block"
  expect "[       OK ] RunnerHangProbe.Passes" "$block"
  expect "[ RUN      ] RunnerHangProbe.Hangs" "$block"
  expect "runner-hang-probe: on standard error before it hangs" "$block"
  runner=test-prefix.sh; [ $test = hung_program ] && runner=wine-test.sh
  expect "supervisor: $runner was stopped at the test's deadline after" "$block"
  expect "$margin s before the test's time-out of $timeout s" "$block"
  expect "supervisor: it was inside the test RunnerHangProbe.Hangs" "$block"
  [ $test = hung_program ] && expect "runner_hang_probe.exe was stopped by SIGTERM" "$block"
  run=$(run_named_in "$block") || exit 1
  left=$(left_of "$run")
  [ -z "$left" ] || fail "$test left behind:"$'\n'"$left"
done
left=$(ls -A "$tmp")
[ -z "$left" ] || fail "left in the temporary folder: $left"
echo "a hung program is stopped and shown at its deadline, before CTest's; no run leaves anything"
