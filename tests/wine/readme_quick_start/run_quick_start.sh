#!/usr/bin/env bash
# run_quick_start.sh ROOT WINE_RUN DIST PROGRAM EXPECTED: runs one quick start of the README
# as a user's program runs once dist/ is installed: the folder's servers registered in
# the prefix that WINEPREFIX names (tools/register.sh; taken back at the end when this
# run registered them) and the folder on the Wine PATH. Passes when the program exits
# 0 and prints exactly what the README shows it printing (EXPECTED).
set -u
root=$1 wine_run=$2 dist=$3 program=$4 expected=$5
: "${WINEPREFIX:?WINEPREFIX must name the prefix of the build}"
name=$(basename "$program")

actual=$(mktemp)
registered=no
cleanup() {
  rm -f "$actual"
  if [ $registered = yes ]; then "$root/tools/register.sh" -u "$dist" >/dev/null; fi
}
trap cleanup EXIT

# A driver registered before (by hand, with tools/register.sh) stays registered.
if ! "$wine_run" reg query 'HKCR\QORBRTDSimulator.QORBRTDSimulator' >/dev/null 2>&1; then
  registered=yes
fi
"$root/tools/register.sh" "$dist" >/dev/null || exit 1

WINEPATH=$(winepath -w "$dist" 2>/dev/null) || exit 1
export WINEPATH
"$wine_run" "$program" >"$actual"
rc=$?
sed -i 's/\r$//' "$actual"
cat "$actual"
if [ $rc -ne 0 ]; then
  echo "run_quick_start: $name exited $rc" >&2
  exit 1
fi
if ! diff -u --label "README.md" --label "$name" "$expected" "$actual" >&2; then
  echo "run_quick_start: $name prints other text than the README shows" >&2
  exit 1
fi
