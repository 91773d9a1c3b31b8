#!/usr/bin/env bash
# runner_diagnostics_test.sh WINE_TEST UNSTARTABLE CRASHING STATUS: what the Windows test
# runner prints when a program fails. A program that Wine cannot start (a DLL it imports is
# missing) is reported as never started, with Wine's own message; a test program that
# crashes is reported with its status and the test it stopped in, and what it printed
# before the crash is all there; a program that ends with 0xC0000094 exits 148, reported
# as that status, not as signal 20.
set -u
wine_test=$1 unstartable=$2 crashing=$3 status=$4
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
out=$("$wine_test" "$status" 2>&1)
rc=$?
[ $rc -eq 148 ] || fail "the program that ended with 0xC0000094 exited $rc, not 148:"$'\n'"$out"
expect "exited with status 148" "$out"
expect "its last line: exit-status-probe: ending with 0xC0000094" "$out"
grep -q "signal" <<<"$out" && fail "a status above 128 was called a signal:"$'\n'"$out"
echo "the runner says why a program failed and how far it got"
