#!/usr/bin/env bash
# register_script_test.sh ROOT DIST: tools/register.sh in the Wine prefix that WINEPREFIX
# names (a test prefix of its own) where another IVI Configuration Server holds the store
# class, by its path or by entries without one. Both ways the stand-in is skipped, saying
# so, the driver is registered and unregistered, and the other server's key stays exactly
# as it was. Then the stand-in's own registration under another spelling (capitals) counts
# as its own: registered over, twice, and removed again, an entry of another server beside
# it left. Last, a stand-in that does not load where the class key is its own is an error
# (status 1), not a skip. Keys are read as UTF-8 (tools/wine-reg.sh), so that a path
# outside ASCII compares whole.
set -u
root=$1 dist=$2
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$root/tools/wine-env.sh"
. "$root/tools/wine-reg.sh"
# Found once for every run of register.sh below.
qorb_python_found

class='HKCR\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'
driver='HKCR\QORBRTDSimulator.QORBRTDSimulator'
other='C:\Program Files\IVI Foundation\IVI\Bin\IviConfigServer.dll'

fail() { echo "FAIL: $*" >&2; exit 1; }
exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
add() { wine reg add "$@" /f </dev/null >/dev/null 2>&1 || fail "reg add $*"; }
expect_line() { grep -qxF "$1" <<<"$2" || fail "no line '$1' in:"$'\n'"$2"; }

exists "$class" && fail "a new prefix has the store class registered"
exists "$driver" && fail "a new prefix has the driver registered"
broken=
trap '[ -n "$broken" ] && rm -rf "$broken"' EXIT

standin=$(winepath -w "$dist/IviConfigServerStandIn.dll")
driver_dll=$(winepath -w "$dist/QORBRTDSimulator.dll")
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
beside_another_server() {
  local line=$1 before
  before=$(reg_export "$class")
  register "$dist"
  expect_status 0
  expect_line "$line" "$out"
  expect_line "registered $driver_dll" "$out"
  exists "$driver" || fail "the driver is not registered"
  [ "$(reg_export "$class")" = "$before" ] || fail "registering changed the other server's key"
  register -u "$dist"
  expect_status 0
  expect_line "$line" "$out"
  expect_line "unregistered $driver_dll" "$out"
  exists "$driver" && fail "the driver is still registered"
  [ "$(reg_export "$class")" = "$before" ] || fail "unregistering changed the other server's key"
  wine reg delete "$class" /f </dev/null >/dev/null 2>&1
}

add "$class\\InprocServer32" /ve /d "$other"
add "$class\\InprocServer32" /v ThreadingModel /d Both
add "$class\\ProgID" /ve /d IviConfigServer.IviConfigStore.1
beside_another_server "$skipped"
echo "passed: another server's class with its path"

add "$class\\InprocServer32" /ve /d ""
add "$class\\ProgID" /ve /d IviConfigServer.IviConfigStore.1
beside_another_server "$entries_skipped"
echo "passed: another server's class with entries and no path"

# The stand-in's own registration under another spelling of its path (capitals, the
# letters outside ASCII too) is its own: registered over, twice, and removed again.
add "$class\\InprocServer32" /ve /d "$(sed 's/.*/\U&/' <<<"$standin")"
for run in first second; do
  register "$dist"
  expect_status 0
  expect_line "registered $standin" "$out"
  reg_export "$class\\InprocServer32" | grep -qxF "@=\"${standin//\\/\\\\}\"" ||
    fail "the stand-in's path was not written (run $run)"
done
# Another server's entry beside the stand-in's: the stand-in's unregistration takes back
# its own entries, is reported as such, and leaves the other one.
add "$class\\ProgID" /ve /d IviConfigServer.IviConfigStore.1
register -u "$dist"
expect_status 0
expect_line "unregistered $standin" "$out"
exists "$class\\InprocServer32" && fail "the stand-in's server key is still there"
exists "$class\\ProgID" || fail "the other server's entry went with the stand-in's"
wine reg delete "$class" /f </dev/null >/dev/null 2>&1
echo "passed: the stand-in's own registration under another spelling"

# A stand-in that fails by itself where the class key is its own: an error, never a skip.
broken=$(mktemp -d "$(dirname "$dist")/broken stand-in.XXXXXX") || fail "mktemp"
head -c 2048 "$dist/IviConfigServerStandIn.dll" >"$broken/IviConfigServerStandIn.dll"
cp "$dist/QORBRTDSimulator.dll" "$broken/" || fail "cp"
broken_dll=$(winepath -w "$broken/IviConfigServerStandIn.dll")
add "$class\\InprocServer32" /ve /d "$broken_dll"
before=$(reg_export "$class")
register "$broken"
expect_status 1
expect_line "register: regsvr32 /s $broken_dll failed (exit 3)" "$out"
grep -q '^skipping IviConfigServerStandIn' <<<"$out" && fail "a stand-in that does not load was skipped:"$'\n'"$out"
[ "$(reg_export "$class")" = "$before" ] || fail "a failed registration changed the class key"
echo "register.sh leaves another Configuration Server alone, takes its own registration back and reports a stand-in that fails"
