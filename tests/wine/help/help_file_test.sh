#!/usr/bin/env bash
# help_file_test.sh ROOT DESCRIBE DIST: the help file of DIST against the built driver
# beside it. DESCRIBE (typelib_describe.exe) reads the type library from DIST's DLL under
# Wine, in the test prefix WINEPREFIX names; objdump lists the DLL's exports; then
# help_file_test.py reads the help file with python3-chm.
set -u
root=$1 describe=$2 dist=$3
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$root/tools/wine-env.sh"
scratch=${QORB_SCRATCH_DIR:-$(mktemp -d)}
dll=$dist/QORBRTDSimulator.dll
for f in "$dll" "$dist/QORBRTDSimulator.chm"; do
  [ -f "$f" ] || { echo "FAIL no $f: the build did not make it" >&2; exit 1; }
done
/usr/bin/python3 -c 'import chm.chm' 2>/dev/null ||
  { echo "FAIL python3-chm is not installed (tools/install-deps.sh installs it)" >&2; exit 1; }

x86_64-w64-mingw32-objdump -p "$dll" >"$scratch/objdump.out" ||
  { echo "FAIL objdump cannot read $dll" >&2; exit 1; }
# The export table's name column: "[ordinal] name" lines after its heading.
sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] \(\w*\)$/\1/p' "$scratch/objdump.out" \
  >"$scratch/exports.txt"

# The DLL's imported library (IviDriverTypeLib.dll) is found by name in the folder it runs in.
description=$scratch/driver_typelib.json
if ! (cd "$dist" && "$root/tools/wine-program.sh" "$describe" "$(winepath -w "$dll")" \
      "$(winepath -w "$description")") >"$scratch/describe.out" 2>&1; then
  cat "$scratch/describe.out" >&2
  echo "FAIL typelib_describe could not read the type library of $dll" >&2
  exit 1
fi
exec /usr/bin/python3 "$(dirname "$0")/help_file_test.py" "$dist/QORBRTDSimulator.chm" \
  "$description" "$scratch/exports.txt" "$root/capi/QORBRTDSimulator.h" \
  "$root/framework/driver_error_reporter.cpp"
