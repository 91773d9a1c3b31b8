#!/usr/bin/env bash
# test_prefix_cleanup_test.sh SHARED TEST_PREFIX WORK: what a test run finds of runs that
# were killed. A run's folder whose lock (a flock on the folder) nobody holds is removed
# (Wine's processes of it are ended, as prefix_remove_test.sh shows), while a program that
# only names it lives on; a new folder not yet locked goes once it is a minute old; a run
# that holds its lock keeps its folder, and a new folder made a moment ago is left to its run.
# The run's command reads the caller's standard input.
# The runs are made up in a base of this test's own, whose template links SHARED's: in the
# shared base another test's run would take the killed ones for its own to clear.
set -u
shared=$1 test_prefix=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$3" && base=$(mktemp -d "$(cd "$3" && pwd)/base.XXXXXX") || fail "cannot make a folder in $3"
helpers=()
cleanup() {
  [ ${#helpers[@]} -gt 0 ] && kill "${helpers[@]}" 2>/dev/null
  rm -rf "$base"
}
trap cleanup EXIT
"$(dirname "$0")/linked_base.sh" "$shared" "$base" || fail "cannot make a base in $base"

# A killed run: its folder, unlocked, and a program that is not Wine's in its environment.
stale=$(mktemp -d "$base/run.XXXXXX") || fail "cannot make a run folder in $base"
env WINEPREFIX="$stale" sleep 600 </dev/null >/dev/null 2>&1 &
orphan=$!
helpers+=($orphan)

# A run that is still running: it holds its lock.
live=$(mktemp -d "$base/run.XXXXXX") || fail "cannot make a run folder in $base"
(exec 6<>"$live/.qorb-lock"; flock 6 && exec sleep 600) </dev/null >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do
  flock -n "$live/.qorb-lock" true || break
  sleep 0.05
done
flock -n "$live/.qorb-lock" true && fail "the live run's lock was never taken"

# Folders of runs that had not locked them yet: one left long ago, one just made.
old=$(mktemp -d "$base/new.XXXXXX") && touch -d '-5 min' "$old"
new=$(mktemp -d "$base/new.XXXXXX")

# The run beside them; its command reads the caller's standard input.
said=$("$test_prefix" "$base" sh -c 'read -r line; echo "read: $line"' <<<"the caller's line") ||
  fail "a run beside the killed ones failed with status $?"
[ "$said" = "read: the caller's line" ] || fail "the command did not read the caller's standard input: $said"

[ -e "$stale" ] && fail "the killed run's folder is still there: $stale"
kill -0 "$orphan" 2>/dev/null || fail "a program that is not Wine's was ended with the killed run's prefix"
[ -d "$live" ] || fail "the folder of a run that holds its lock was removed: $live"
[ -e "$old" ] && fail "a new folder never locked outlived its minute: $old"
[ -e "$new" ] || fail "a new folder made a moment ago was taken from its run: $new"
echo "a killed run's prefix is cleared, other programs kept; a live run's is kept"
