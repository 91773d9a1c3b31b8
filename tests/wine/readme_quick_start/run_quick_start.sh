#!/usr/bin/env bash
# run_quick_start.sh ROOT DIST PROGRAM EXPECTED [SOURCE]: runs one quick start of the README as a
# user's program runs once dist/ is installed: the folder's servers registered in the
# prefix that WINEPREFIX names (tools/register.sh; a test prefix of its own, thrown away
# after the run) and the folder on the Wine PATH. Passes when the program exits 0 and
# prints exactly what the README shows it printing (EXPECTED, taken from SOURCE, by default
# README.md).
set -u
root=$1 dist=$2 program=$3 expected=$4 source=${5:-README.md}
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
name=$(basename "$program")

actual=$(mktemp)
trap 'rm -f "$actual"' EXIT

"$root/tools/register.sh" "$dist" >/dev/null || { echo "run_quick_start: tools/register.sh failed" >&2; exit 1; }

. "$root/tools/wine-env.sh"
WINEPATH=$(winepath -w "$dist" 2>/dev/null) || exit 1
export WINEPATH
"$root/tools/wine-program.sh" "$program" >"$actual"
rc=$?
sed -i 's/\r$//' "$actual"
cat "$actual"
if [ $rc -ne 0 ]; then
  echo "run_quick_start: $name exited $rc" >&2
  exit 1
fi
if ! diff -u --label "$source" --label "$name" "$expected" "$actual" >&2; then
  echo "run_quick_start: $name prints other text than $source shows" >&2
  exit 1
fi
