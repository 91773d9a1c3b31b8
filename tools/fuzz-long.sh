#!/usr/bin/env bash
# fuzz-long.sh MINUTES: builds the fuzz flavour and runs every fuzz target for MINUTES
# minutes over a work copy of its seeds, several at once, then prints per target its
# executions, coverage and any crash file.
#
#   QORB_FUZZ_JOBS=N      targets run at once, a whole number from 1 (default: half the cores)
#   QORB_FUZZ_RUNS=N      also stop a target after N executions, a whole number from 1
#   QORB_FUZZ_TARGETS=".." only these targets (names without "fuzz_"), started in this order
#   QORB_FUZZ_WORK=dir    work folder (default build/fuzz/long); each target's corpus grows
#                         there from run to run, the seeds in tests/fuzz/corpus stay as they are
#
# Exit status, each cause its own:
#   0  every target ran to its end and found nothing
#   1  a target found something (a crash, a failed property, a leak, a time-out or running
#      out of memory: a crash file or a sanitizer report in its log)
#   2  nothing found, but a target did not run to its end (it could not start, or it
#      stopped without a report)
#   3  usage: MINUTES, QORB_FUZZ_JOBS or QORB_FUZZ_RUNS is not a whole number from 1
#   4  the fuzz flavour did not build (or the packages it needs could not be installed)
#   5  no target to run: none was built, or QORB_FUZZ_TARGETS names one that was not
# With 3, 4 and 5 no target has run.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { # usage WHAT: says what is wrong and how the script is called, exits 3
  echo "fuzz-long: $1" >&2
  echo "usage: [QORB_FUZZ_JOBS=N] [QORB_FUZZ_RUNS=N] [QORB_FUZZ_TARGETS=\"a b\"] tools/fuzz-long.sh MINUTES" >&2
  exit 3
}
is_count() { [[ $1 =~ ^[1-9][0-9]{0,8}$ ]]; } # a whole number from 1, small enough for bash

minutes=${1:-}
# 0 would be no limit at all to libFuzzer.
is_count "$minutes" || usage "MINUTES must be a whole number from 1, not '$minutes'"
cores=$(nproc)
jobs=${QORB_FUZZ_JOBS:-$(( cores / 2 > 0 ? cores / 2 : 1 ))}
is_count "$jobs" || usage "QORB_FUZZ_JOBS must be a whole number from 1, not '$jobs'"
runs=${QORB_FUZZ_RUNS:-}
[ -z "$runs" ] || is_count "$runs" || usage "QORB_FUZZ_RUNS must be a whole number from 1, not '$runs'"
work=${QORB_FUZZ_WORK:-$root/build/fuzz/long}
bin=$root/build/fuzz/tests/fuzz
seeds=$root/tests/fuzz/corpus

"$root/tools/install-deps.sh" || { echo "fuzz-long: the packages it needs could not be installed" >&2; exit 4; }
"$root/tools/build.sh" fuzz || { echo "fuzz-long: the fuzz flavour did not build" >&2; exit 4; }

read -r -a targets <<<"${QORB_FUZZ_TARGETS:-}"
if [ ${#targets[@]} -eq 0 ]; then
  # Programs only: each smoke run of the tests leaves a fuzz_<name>.corpus folder here.
  for f in "$bin"/fuzz_*; do [ -f "$f" ] && [ -x "$f" ] && targets+=("${f##*/fuzz_}"); done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz-long: no fuzz targets in $bin" >&2; exit 5; }
# Every name is checked before the first target starts, so that none is left running.
for name in "${targets[@]}"; do
  [ -f "$bin/fuzz_$name" ] && [ -x "$bin/fuzz_$name" ] ||
    { echo "fuzz-long: no target fuzz_$name in $bin" >&2; exit 5; }
done

run_one() { # run_one NAME: one target's run; its log and findings stay in $work/NAME
  local name=$1 dir=$work/$1
  rm -rf "$dir/findings"  # a finding of an earlier run was reported then
  mkdir -p "$dir/corpus" "$dir/findings"
  [ -d "$seeds/$name" ] && cp -n "$seeds/$name"/* "$dir/corpus/" 2>/dev/null
  local limits=(-max_total_time=$(( minutes * 60 )) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
  [ -n "$runs" ] && limits+=(-runs="$runs")
  "$bin/fuzz_$name" "${limits[@]}" -artifact_prefix="$dir/findings/" "$dir/corpus" >"$dir/log" 2>&1
  echo $? >"$dir/status"
}

echo "fuzz-long: ${#targets[@]} targets, $minutes min each, $jobs at once, work in $work"
for name in "${targets[@]}"; do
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
  for a in "$dir"/findings/*; do [ -e "$a" ] && echo "  crash file: $a"; done
done
[ $found = 1 ] && exit 1
[ $unfinished = 1 ] && exit 2
exit 0
