#!/usr/bin/env bash
# runner_deadline_test.sh ROOT WINE_TEST PROBE BASE: a Windows test that writes to standard
# error and hangs. Under CTest, with a short time-out set as every test of the tree sets it,
# the owner of its run stops it at its deadline, before CTest's time-out (the test fails; it
# does not time out), having shown what it printed on both channels and the test case it
# hung in; a test script that hangs in Wine alone is stopped too. Nothing of either run is
# left: no process of its prefix (its wineserver included), no run folder in BASE, no work,
# output or socket folder. A run killed all the same (its process group sent SIGKILL, as a
# harsher harness does) is cleared by the next run.
set -u
root=$1 wine_test=$2 probe=$3 base=$4
# Long enough for Wine to reach the hang on a loaded machine (measured: 27 s to start the
# probe with 16 tests at once and every core busy), and for the largest margin (a tenth of
# it, 40 s), which leaves a stopped run 30 s to clear before the owner's SIGKILL (20 s were
# not enough there).
timeout=400
margin=$((timeout / 10))
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { grep -qF -- "$1" <<<"$2" || fail "no '$1' in:"$'\n'"$2"; }

scratch=$(mktemp -d) || fail "cannot make a scratch folder"
killed= owner=
cleanup() {
  [ -n "$killed" ] && kill -KILL -- "-$killed" 2>/dev/null
  [ -n "$owner" ] && kill -KILL "$owner" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
unset QORB_RUN_OWNER

# The run folder a runner's report names.
run_named_in() {
  local line
  line=$(grep -F " in $base/run." <<<"$1" | head -n 1)
  [ -n "$line" ] || fail "no run folder of $base named in:"$'\n'"$1"
  echo "$base/${line##*" in $base/"}"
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

# The program's first case passes on its own; the template prefix is made here if need be,
# not within the short time-out below.
out=$("$wine_test" "$probe" --gtest_filter=RunnerHangProbe.Passes 2>&1) ||
  fail "the probe's passing case failed:"$'\n'"$out"

# Under CTest. Work folders and socket folders of these runs are made in tmp, to be counted.
tmp=$scratch/tmp
mkdir "$tmp" || fail "cannot make $tmp"
project=$scratch/project
cmake -S "$root/tests/wine/platform/deadline_project" -B "$project" -G Ninja \
  "-DQORB_SOURCE_DIR=$root" "-DQORB_WINE_TEST=$wine_test" "-DQORB_PROBE=$probe" \
  "-DQORB_TEST_PREFIXES=$base" "-DQORB_TIMEOUT=$timeout" >"$scratch/configure.log" 2>&1 ||
  fail "the CTest project did not configure:"$'\n'"$(cat "$scratch/configure.log")"
(cd "$project" && TMPDIR=$tmp ctest -j2 --output-on-failure) >"$scratch/ctest.log" 2>&1 &&
  fail "CTest passed tests that hang:"$'\n'"$(cat "$scratch/ctest.log")"
cat "$scratch/ctest.log"
for test in hung_program hung_script; do
  block=$(block_of "$test" "$scratch/ctest.log")
  expect "Test #" "$block"
  expect "***Failed" "$block"
  expect "[       OK ] RunnerHangProbe.Passes" "$block"
  expect "[ RUN      ] RunnerHangProbe.Hangs" "$block"
  expect "runner-hang-probe: on standard error before it hangs" "$block"
  expect "run-owner: test-prefix.sh was stopped at the test's deadline after" "$block"
  expect "$margin s before the test's time-out of $timeout s" "$block"
  expect "run-owner: it was inside the test RunnerHangProbe.Hangs" "$block"
  [ $test = hung_program ] && expect "runner_hang_probe.exe was stopped by SIGTERM" "$block"
  left=$(left_of "$(run_named_in "$block")")
  [ -z "$left" ] || fail "$test left behind:"$'\n'"$left"
done
left=$(ls -A "$tmp")
[ -z "$left" ] || fail "left in the temporary folder: $left"

# Killed all the same, with its process group, once it hangs: the run's group, which its
# owner made, and the owner after it.
setsid "$wine_test" "$probe" >"$scratch/killed.log" 2>&1 &
owner=$!
for _ in $(seq 300); do
  grep -qF "[ RUN      ] RunnerHangProbe.Hangs" "$scratch/killed.log" && break
  sleep 0.2
done
# Streamed: what it printed is out before it ends.
expect "[ RUN      ] RunnerHangProbe.Hangs" "$(cat "$scratch/killed.log")"
killed=$(ps -o pid=,sid= --ppid "$owner" | awk '$1 == $2 { print $1 }')
[ -n "$killed" ] || fail "the owner $owner has no run in a session of its own"
run=
for pid in $(ps -o pid= -g "$killed"); do
  run=$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | sed -n 's/^WINEPREFIX=//p')
  [ -n "$run" ] && break
done
[ -n "$run" ] || fail "no process of the run names its prefix"
if [ -f "$run/wineserver" ]; then
  sockets=${TMPDIR:-/tmp}/$(cat "$run/wineserver")
else
  sockets=/run/user/$(id -u)/wine/$(printf 'server-%x-%x' "$(stat -c %d "$run")" "$(stat -c %i "$run")")
fi
[ -d "$sockets" ] || fail "the run's socket folder is not where it was looked for: $sockets"
kill -KILL -- "-$killed"
killed=
kill -KILL "$owner"
wait "$owner" 2>/dev/null
[ -d "$run" ] || fail "the kill left no run folder, so the next run is not put to the test"
out=$("$wine_test" "$probe" --gtest_filter=RunnerHangProbe.Passes 2>&1) ||
  fail "the run after the killed one failed:"$'\n'"$out"
left=$(left_of "$run" "$sockets")
[ -z "$left" ] || fail "the killed run left behind, after the next run:"$'\n'"$left"
echo "a hung program is stopped and shown at its deadline, before CTest's; no run leaves anything"
