#!/usr/bin/env bash
# fuzz-long.sh MINUTES: builds the fuzz flavour and runs every fuzz target for MINUTES
# minutes over a work copy of its seeds, several at once, then prints per target its
# executions, coverage and any crash file. Exits 1 when a target found anything (a crash,
# a failed property, a leak, a time-out or running out of memory: a crash file or a
# sanitizer report in its log); else 2 when a target did not run to its end (it could not
# start, or it stopped without a report); else 0.
#
#   QORB_FUZZ_JOBS=N      targets run at once (default: half the cores)
#   QORB_FUZZ_RUNS=N      also stop a target after N executions
#   QORB_FUZZ_TARGETS=".." only these targets (names without "fuzz_"), started in this order
#   QORB_FUZZ_WORK=dir    work folder (default build/fuzz/long); each target's corpus grows
#                         there from run to run, the seeds in tests/fuzz/corpus stay as they are
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-}
case $minutes in
  '' | *[!0-9]*) echo "usage: tools/fuzz-long.sh MINUTES" >&2; exit 2 ;;
esac
cores=$(nproc)
jobs=${QORB_FUZZ_JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}
work=${QORB_FUZZ_WORK:-$root/build/fuzz/long}
bin=$root/build/fuzz/tests/fuzz
seeds=$root/tests/fuzz/corpus

"$root/tools/build.sh" fuzz || exit 1

targets=(${QORB_FUZZ_TARGETS:-})
if [ ${#targets[@]} -eq 0 ]; then
  # Programs only: each smoke run of the tests leaves a fuzz_<name>.corpus folder here.
  for f in "$bin"/fuzz_*; do [ -f "$f" ] && [ -x "$f" ] && targets+=("${f##*/fuzz_}"); done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz-long: no fuzz targets in $bin" >&2; exit 1; }

run_one() { # run_one NAME: one target's run; its log and findings stay in $work/NAME
  local name=$1 dir=$work/$1
  rm -rf "$dir/findings"  # a finding of an earlier run was reported then
  mkdir -p "$dir/corpus" "$dir/findings"
  [ -d "$seeds/$name" ] && cp -n "$seeds/$name"/* "$dir/corpus/" 2>/dev/null
  local limits=(-max_total_time=$(( minutes * 60 )) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
  [ -n "${QORB_FUZZ_RUNS:-}" ] && limits+=(-runs="$QORB_FUZZ_RUNS")
  "$bin/fuzz_$name" "${limits[@]}" -artifact_prefix="$dir/findings/" "$dir/corpus" >"$dir/log" 2>&1
  echo $? >"$dir/status"
}

echo "fuzz-long: ${#targets[@]} targets, $minutes min each, $jobs at once, work in $work"
for name in "${targets[@]}"; do
  [ -f "$bin/fuzz_$name" ] && [ -x "$bin/fuzz_$name" ] ||
    { echo "fuzz-long: no target fuzz_$name" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  rm -f "$work/$name/status"
  run_one "$name" &
done
wait

# The lines with which libFuzzer and the sanitizers report a finding.
report='^==[0-9]+== ?ERROR: |^SUMMARY: [A-Za-z]*Sanitizer|:[0-9]+:[0-9]+: runtime error: '

found=0
unfinished=0
printf '%-24s %14s %8s %8s  %s\n' target executions cov ft result
for name in "${targets[@]}"; do
  dir=$work/$name
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -n 1 | cut -d' ' -f2)
  features=$(grep -o 'ft: [0-9]*' "$dir/log" | tail -n 1 | cut -d' ' -f2)
  status=$(cat "$dir/status" 2>/dev/null || echo "?")
  artifacts=$(ls "$dir/findings" 2>/dev/null)
  result=ok
  if [ -n "$artifacts" ] || grep -qE "$report" "$dir/log" 2>/dev/null; then
    result="FOUND (exit $status; log $dir/log)"
    found=1
  elif [ "$status" = 126 ] || [ "$status" = 127 ]; then
    result="NOT RUN: could not start (exit $status; log $dir/log)"
    unfinished=1
  elif [ "$status" != 0 ]; then
    result="STOPPED without a report (exit $status; log $dir/log)"
    unfinished=1
  fi
  printf '%-24s %14s %8s %8s  %s\n' "$name" "${executions:-?}" "${coverage:-?}" "${features:-?}" "$result"
  for a in $artifacts; do echo "  crash file: $dir/findings/$a"; done
done
[ $found = 1 ] && exit 1
[ $unfinished = 1 ] && exit 2
exit 0
