#!/usr/bin/env bash
# runner_diagnostics_test.sh WINE_TEST UNSTARTABLE CRASHING: what the Windows test runner
# prints when a program fails. A program that Wine cannot start (a DLL it imports is
# missing) is reported as never started, with Wine's own message; a test program that
# crashes is reported with its status and the test it stopped in, and what it printed
# before the crash is all there.
set -u
wine_test=$1 unstartable=$2 crashing=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() { grep -qF -- "$1" <<<"$2" || fail "no '$1' in:"$'\n'"$2"; }

out=$("$wine_test" "$unstartable" 2>&1)
rc=$?
[ $rc -ne 0 ] || fail "the unstartable program passed:"$'\n'"$out"
expect "Wine never got it to its own code" "$out"
expect "absent_probe.dll" "$out"

out=$("$wine_test" "$crashing" 2>&1)
rc=$?
[ $rc -eq 5 ] || fail "the crashing program exited $rc, not 5:"$'\n'"$out"
expect "[       OK ] RunnerProbe.Passes" "$out"
expect "[ RUN      ] RunnerProbe.Crashes" "$out"
expect "exited with status 5 (an access violation" "$out"
expect "it was inside the test RunnerProbe.Crashes" "$out"
echo "the runner says why a program failed and how far it got"
