#!/usr/bin/env bash
# register_script_test.sh ROOT DIST REGISTRY_SAVE: tools/register.sh in the Wine prefix that WINEPREFIX
# names (a test prefix of its own) where another IVI Configuration Server holds the store
# class, by its path or by entries without one. Both ways the stand-in is skipped, saying
# so, the driver is registered and unregistered, and the other server's key stays exactly
# as it was. Then the stand-in's own registration under another spelling (capitals) counts
# as its own: registered over, twice, and removed again, an entry of another server beside
# it left. Last, a stand-in that does not load where the class key is its own is an error
# (status 1), not a skip. The registry is read from copies of HKCR that the program
# REGISTRY_SAVE takes (registry_copy.sh), a Wine start each, where a path outside ASCII is
# written escaped and compared so (reg_escaped).
set -u
root=$1 dist=$2 REGISTRY_SAVE=$3
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$root/tools/wine-env.sh"
. "$root/tests/wine/registry_save/registry_copy.sh"
# Found once for every run of register.sh below.
qorb_python_found
scratch=$(mktemp -d "${QORB_SCRATCH_DIR:-${TMPDIR:-/tmp}}/register-test.XXXXXX") ||
  { echo "FAIL: mktemp" >&2; exit 1; }
broken=
trap 'rm -rf "$scratch"; [ -n "$broken" ] && rm -rf "$broken"' EXIT

# Keys below HKCR, as the copies of the classes name them.
class='CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'
driver='QORBRTDSimulator.QORBRTDSimulator'
other='C:\Program Files\IVI Foundation\IVI\Bin\IviConfigServer.dll'

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_line() { grep -qxF "$1" <<<"$2" || fail "no line '$1' in:"$'\n'"$2"; }

# classes NAME: HKCR copied to $scratch/NAME (registry_copy.sh), at one Wine start.
classes() { registry_copy "$scratch/$1" 'HKLM\Software\Classes' || fail "cannot copy the classes ($1)"; }
# has NAME KEY: the copy NAME holds KEY; key_of NAME: the class key with all below it.
has() { copied "$scratch/$1" "$2" tree >/dev/null; }
key_of() { copied "$scratch/$1" "$class" tree; }
# plant LINE...: a .reg file of these lines (after its header) imported at one Wine start.
plant() {
  local file=$WINEPREFIX/drive_c/windows/temp/qorb-test.reg
  { printf 'Windows Registry Editor Version 5.00\n\n'; printf '%s\n' "$@"; } | sed 's/$/\r/' |
    iconv -f UTF-8 -t UTF-16 >"$file" || fail "cannot write $file"
  wine reg import 'C:\windows\temp\qorb-test.reg' </dev/null >/dev/null 2>&1 || fail "reg import:"$'\n'"$(printf '%s\n' "$@")"
  rm -f "$file"
}
# string NAME TEXT: a .reg file's line for a string value (@ names the default): backslashes
# and quotes escaped, letters outside ASCII as they are (the file is UTF-16).
string() {
  local text=${2//\\/\\\\}
  text=${text//\"/\\\"}
  if [ "$1" = @ ]; then printf '@="%s"' "$text"; else printf '"%s"="%s"' "$1" "$text"; fi
}
key_line="[HKEY_CLASSES_ROOT\\$class"
removed="[-HKEY_CLASSES_ROOT\\$class]"

classes new
has new "$class" && fail "a new prefix has the store class registered"
has new "$driver" && fail "a new prefix has the driver registered"

mapfile -t names < <(winepath -w "$dist/IviConfigServerStandIn.dll" "$dist/QORBRTDSimulator.dll" 2>/dev/null </dev/null)
[ ${#names[@]} -eq 2 ] || fail "winepath failed"
standin=${names[0]} driver_dll=${names[1]}
skipped="skipping IviConfigServerStandIn.dll: the Configuration Server class is registered to $other"
entries_skipped="skipping IviConfigServerStandIn.dll: the Configuration Server class key holds another server's entries"

# register ARGS...: register.sh's output in $out and its exit status in $status; a line for
# each run, so that a run stopped at its deadline shows how far it got.
register() {
  echo "register.sh $*"
  out=$("$root/tools/register.sh" "$@" 2>&1)
  status=$?
}
expect_status() { [ "$status" -eq "$1" ] || fail "register.sh exited $status, not $1:"$'\n'"$out"; }

# Another server's class, both ways: the stand-in skipped, saying so, the driver registered
# and unregistered, the class key exactly as it was. Its entries with a path, then without.
# The key is planted first (LINE... of plant).
beside_another_server() { # beside_another_server SKIPPED LINE...
  local line=$1 before
  shift
  plant "$@"
  classes planted
  before=$(key_of planted) || fail "the planted class key is not in the copy"
  register "$dist"
  expect_status 0
  expect_line "$line" "$out"
  expect_line "registered $driver_dll" "$out"
  classes registered
  has registered "$driver" || fail "the driver is not registered"
  [ "$(key_of registered)" = "$before" ] || fail "registering changed the other server's key"
  register -u "$dist"
  expect_status 0
  expect_line "$line" "$out"
  expect_line "unregistered $driver_dll" "$out"
  classes unregistered
  has unregistered "$driver" && fail "the driver is still registered"
  [ "$(key_of unregistered)" = "$before" ] || fail "unregistering changed the other server's key"
}

beside_another_server "$skipped" \
  "$key_line\\InprocServer32]" "$(string @ "$other")" "$(string ThreadingModel Both)" \
  "$key_line\\ProgID]" "$(string @ IviConfigServer.IviConfigStore.1)"
echo "passed: another server's class with its path"

beside_another_server "$entries_skipped" "$removed" \
  "$key_line\\InprocServer32]" "$(string @ "")" \
  "$key_line\\ProgID]" "$(string @ IviConfigServer.IviConfigStore.1)"
echo "passed: another server's class with entries and no path"

# The stand-in's own registration under another spelling of its path (capitals, the
# letters outside ASCII too) is its own: registered over, twice, and removed again.
plant "$removed" "$key_line\\InprocServer32]" "$(string @ "$(sed 's/.*/\U&/' <<<"$standin")")"
for run in first second; do
  register "$dist"
  expect_status 0
  expect_line "registered $standin" "$out"
  classes "$run"
  copied "$scratch/$run" "$class\\InprocServer32" | grep -qxF "@=\"$(reg_escaped "$standin")\"" ||
    fail "the stand-in's path was not written (run $run):"$'\n'"$(copied "$scratch/$run" "$class\\InprocServer32")"
done
# Another server's entry beside the stand-in's: the stand-in's unregistration takes back
# its own entries, is reported as such, and leaves the other one.
plant "$key_line\\ProgID]" "$(string @ IviConfigServer.IviConfigStore.1)"
register -u "$dist"
expect_status 0
expect_line "unregistered $standin" "$out"
classes unregistered_own
has unregistered_own "$class\\InprocServer32" && fail "the stand-in's server key is still there"
has unregistered_own "$class\\ProgID" || fail "the other server's entry went with the stand-in's"
echo "passed: the stand-in's own registration under another spelling"

# A stand-in that fails by itself where the class key is its own: an error, never a skip.
broken=$(mktemp -d "$(dirname "$dist")/broken stand-in.XXXXXX") || fail "mktemp"
head -c 2048 "$dist/IviConfigServerStandIn.dll" >"$broken/IviConfigServerStandIn.dll"
cp "$dist/QORBRTDSimulator.dll" "$broken/" || fail "cp"
broken_dll=$(winepath -w "$broken/IviConfigServerStandIn.dll")
plant "$removed" "$key_line\\InprocServer32]" "$(string @ "$broken_dll")"
classes broken_before
key_of broken_before >/dev/null || fail "the planted class key is not in the copy"
register "$broken"
expect_status 1
expect_line "register: regsvr32 /s $broken_dll failed (exit 3)" "$out"
grep -q '^skipping IviConfigServerStandIn' <<<"$out" && fail "a stand-in that does not load was skipped:"$'\n'"$out"
classes broken_after
[ "$(key_of broken_after)" = "$(key_of broken_before)" ] || fail "a failed registration changed the class key"
echo "register.sh leaves another Configuration Server alone, takes its own registration back and reports a stand-in that fails"
