#!/usr/bin/env bash
# test_prefix_signal_test.sh SHARED TEST_PREFIX WORK: a signal that comes while a test run
# clears its prefix does not cut the clearing short: its supervisor told to stop, and the
# run's process group signalled, as a stopped test loop does, while the clearing waits for
# the prefix's wineserver to end (slowed down by a stand-in for wineserver). The run's
# folder and its Wine processes are gone when the run ends. SHARED is the base whose
# template a base of this test's own links.
set -u
shared=$1 test_prefix=$2 supervisor=$(dirname "$2")/supervisor.py
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$3" && work=$(mktemp -d "$(cd "$3" && pwd)/signal.XXXXXX") || fail "cannot make a folder in $3"
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
base=$work/base
"$(dirname "$0")/linked_base.sh" "$shared" "$base" || fail "cannot make a base in $base"

# A wineserver whose wait for the end of a prefix (-w, the clearing's) marks that it began,
# then takes two seconds more.
export QORB_TEST_REAL_WINESERVER QORB_TEST_MARK=$work/mark
QORB_TEST_REAL_WINESERVER=$(type -P wineserver) || fail "no wineserver"
mkdir "$work/bin" && cat >"$work/bin/wineserver" <<'STANDIN' && chmod +x "$work/bin/wineserver" || fail "no stand-in"
#!/bin/sh
[ "$1" = -w ] || exec "$QORB_TEST_REAL_WINESERVER" "$@"
echo "$WINEPREFIX" >"$QORB_TEST_MARK.began"
sleep 2
"$QORB_TEST_REAL_WINESERVER" "$@"
echo "$WINEPREFIX" >"$QORB_TEST_MARK.ended"
STANDIN

for target in supervisor group; do
  rm -f "$QORB_TEST_MARK".*
  PATH=$work/bin:$PATH "$supervisor" "$test_prefix" "$base" true >"$work/out" 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 600); do [ -s "$QORB_TEST_MARK.began" ] && break; sleep 0.1; done
  [ -s "$QORB_TEST_MARK.began" ] || fail "the run never began clearing:"$'\n'"$(cat "$work/out")"
  run=$(cat "$QORB_TEST_MARK.began")
  if [ $target = supervisor ]; then
    kill -TERM "$pid"
  else
    kill -TERM -- "-$(pgrep -P "$pid" -f test-prefix.sh)"
  fi
  wait "$pid"
  status=$?
  pid=
  [ -s "$QORB_TEST_MARK.ended" ] || fail "SIGTERM to the $target cut the clearing short:"$'\n'"$(cat "$work/out")"
  [ -e "$run" ] && fail "SIGTERM to the $target during the clearing left $run:"$'\n'"$(cat "$work/out")"
  pids=$(grep -lzxF "WINEPREFIX=$run" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | paste -sd,)
  [ -z "$pids" ] || fail "SIGTERM to the $target during the clearing left running:"$'\n'"$(ps -o pid=,args= -p "$pids")"
  [ $status -eq 0 ] || fail "the run exited $status, not its command's 0:"$'\n'"$(cat "$work/out")"
done
echo "a signal during a test run's clearing leaves nothing of the run"
