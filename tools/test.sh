#!/usr/bin/env bash
# test.sh: on a fresh Debian machine, installs what is needed, builds all three
# flavours and runs every test: native (ASan + UBSan), Windows (under Wine) and the
# fuzz smoke runs. Prints CTest's summary per flavour, then every test that was skipped
# with its reason; on failure, the failing tests with their output.
# The Windows tests run each in a Wine prefix of its own (tools/test-prefix.sh): what a
# user registered in the build's prefix is neither seen nor changed.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" || { echo "test: FAILED at 'install packages'" >&2; exit 1; }
"$root/tools/build.sh" || exit 1
jobs=${QORB_JOBS:-$(nproc)}

# run_ctest FLAVOUR JOBS: the flavour's tests, CTest's output kept in its log; the status
# (0 or 1) is written beside it.
run_ctest() {
  local dir=$root/build/$1
  rm -f "$dir/ctest-junit.xml" "$dir/ctest.status"
  (cd "$dir" && ctest -j "$2" --output-on-failure --no-tests=error --output-junit "$dir/ctest-junit.xml") \
    >"$dir/ctest.log" 2>&1
  echo $? >"$dir/ctest.status"
}

# report FLAVOUR: its summary, or what failed; then what it skipped. Fails where it failed.
report() {
  local dir=$root/build/$1 log=$root/build/$1/ctest.log status skips
  read -r status <"$dir/ctest.status" 2>/dev/null || status=1
  if [ "$status" = 0 ]; then
    echo "[$1]"; grep -E '^[0-9]+% tests passed|^Total Test time' "$log"
  else
    echo "[$1] FAILED (full log: $log)"
    sed -n '/The following tests FAILED/,$p' "$log"
    grep -B2 -A60 -E '\*\*\*Failed|\*\*\*Exception|\*\*\*Timeout|Failed  ' "$log" | head -n 400
  fi
  if [ -f "$dir/ctest-junit.xml" ]; then
    skips=$(python3 "$root/tools/ctest_skips.py" "$dir/ctest-junit.xml")
    [ -n "$skips" ] && printf 'skipped in [%s]:\n%s\n' "$1" "$skips"
  fi
  [ "$status" = 0 ]
}

# The fuzz smoke runs last a fixed time each whatever the load, and the native tests, short
# processes most of them, leave most cores idle: the two run side by side. The Windows tests
# keep every core busy and run after them.
# The Windows tests' template prefix (wineboot: seconds, once) is made meanwhile too: the
# first Windows tests would otherwise wait for it with every other core idle.
"$root/tools/test-prefix.sh" "$root/build/windows/test-prefixes" true >"$root/build/windows/template.log" 2>&1 &
template=$!
# Ten seconds each here, all at once: a smoke run's budget is wall time, and CPU is what the
# suite waits for (tools/fuzz-long.sh runs them for hours).
QORB_FUZZ_SECONDS=${QORB_FUZZ_SECONDS:-10} run_ctest fuzz $((jobs * 2)) &
fuzz=$!
run_ctest native "$jobs"
wait "$fuzz" "$template"
run_ctest windows "$jobs"
status=0
for f in native windows fuzz; do
  report $f || status=1
done
exit $status
