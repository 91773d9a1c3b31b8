#!/usr/bin/env bash
# test-loop.sh [--jobs N] [--busy] [--flavour F] [--regex R] RUNS: runs one flavour's tests
# (windows by default, built first) RUNS times in a row, to find failures that come only now
# and then.
# Each failing run keeps its whole CTest log in build/F/loop/run-K.log; at the end a line
# per run (failed tests, time) and the counts: runs that passed, runs that failed, and how
# often each test failed.
#   --jobs N   tests at once (default: as tools/test.sh, every core)
#   --busy     keeps every core busy with a CPU-bound process besides the tests, so that
#              failures that come with a loaded machine show up
#   --regex R  only the tests whose names match R (as ctest -R)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QORB_JOBS:-$(nproc)}
busy=no
flavour=windows
select=()
while [ $# -gt 1 ]; do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --busy) busy=yes; shift ;;
    --flavour) flavour=$2; shift 2 ;;
    --regex) select=(-R "$2"); shift 2 ;;
    *) break ;;
  esac
done
runs=${1:-}
case "$runs$jobs" in
  '' | *[!0-9]*) echo "usage: test-loop.sh [--jobs N] [--busy] [--flavour F] [--regex R] RUNS" >&2; exit 2 ;;
esac
[ "$runs" -gt 0 ] && [ "$jobs" -gt 0 ] ||
  { echo "test-loop: RUNS and N must be positive" >&2; exit 2; }

"$root/tools/install-deps.sh" || exit 1
"$root/tools/build.sh" "$flavour" || exit 1
dir=$root/build/$flavour
logs=$dir/loop
rm -rf "$logs"
mkdir -p "$logs"

# The tests of a run go with the loop when it is stopped: CTest runs in a process group
# of its own, which is killed whole (the next run of the tests clears their prefixes).
burners=()
run_group=
stop_all() {
  [ ${#burners[@]} -gt 0 ] && kill "${burners[@]}" 2>/dev/null
  [ -n "$run_group" ] && kill -KILL -- "-$run_group" 2>/dev/null
  burners=()
  run_group=
}
trap stop_all EXIT
trap 'exit 130' INT TERM HUP
if [ $busy = yes ]; then
  for _ in $(seq "$(nproc)"); do
    (exec nice -n 5 sh -c 'while :; do :; done') &
    burners+=($!)
  done
fi

echo "test-loop: $runs runs of the $flavour tests${select[1]:+ matching ${select[1]}}, $jobs at once$([ $busy = yes ] && echo ", every core kept busy")"
failed_runs=0
declare -A failures=()
for k in $(seq "$runs"); do
  log=$logs/run-$k.log
  begin=$SECONDS
  (cd "$dir" && exec setsid ctest -j "$jobs" "${select[@]}" --output-on-failure --no-tests=error) >"$log" 2>&1 &
  run_group=$!
  wait "$run_group"
  rc=$?
  run_group=
  names=$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*)$/\1/p' <(sed -n '/The following tests FAILED/,$p' "$log"))
  if [ $rc -eq 0 ]; then
    rm -f "$log"
    printf 'run %3d: passed  (%d s)\n' "$k" $((SECONDS - begin))
  else
    failed_runs=$((failed_runs + 1))
    printf 'run %3d: FAILED  (%d s) %s; log %s\n' "$k" $((SECONDS - begin)) "$(echo $names)" "$log"
    for name in $names; do failures[$name]=$(( ${failures[$name]:-0} + 1 )); done
  fi
done

echo "test-loop: $((runs - failed_runs)) of $runs runs passed, $failed_runs failed"
for name in "${!failures[@]}"; do
  printf '  %-50s failed in %d runs\n' "$name" "${failures[$name]}"
done
[ $failed_runs -eq 0 ]
