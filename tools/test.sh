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
status=0
for f in native windows fuzz; do
  dir=$root/build/$f
  log=$dir/ctest.log
  junit=$dir/ctest-junit.xml
  fjobs=$jobs
  # Fuzz runs are CPU-bound for their whole time budget: at most one per core, no more.
  [ $f = fuzz ] && fjobs=$(( jobs > 1 ? jobs / 2 : 1 ))
  rm -f "$junit"
  if (cd "$dir" && ctest -j "$fjobs" --output-on-failure --no-tests=error --output-junit "$junit") >"$log" 2>&1; then
    echo "[$f]"; grep -E '^[0-9]+% tests passed|^Total Test time' "$log"
  else
    status=1
    echo "[$f] FAILED (full log: $log)"
    sed -n '/The following tests FAILED/,$p' "$log"
    grep -B2 -A60 -E '\*\*\*Failed|\*\*\*Exception|\*\*\*Timeout|Failed  ' "$log" | head -n 400
  fi
  if [ -f "$junit" ]; then
    skips=$(python3 "$root/tools/ctest_skips.py" "$junit")
    [ -n "$skips" ] && printf 'skipped in [%s]:\n%s\n' "$f" "$skips"
  fi
done
exit $status
