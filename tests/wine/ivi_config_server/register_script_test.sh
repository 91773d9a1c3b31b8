#!/usr/bin/env bash
# register_script_test.sh ROOT DIST PREFIX: tools/register.sh in a Wine prefix where
# another IVI Configuration Server holds the store class. Both ways the stand-in is
# skipped, saying so, the driver is registered and unregistered, and the other server's
# key stays exactly as it was. Then the stand-in's own registration under another
# spelling (capitals) counts as its own: registered over and removed again.
# A prefix that already has the store class or the driver registered is someone's
# setup: the test is skipped (exit 77) rather than touch it.
set -u
root=$1 dist=$2
export WINEPREFIX=$3
"$root/tools/wine-prefix.sh" ensure || exit 1
. "$root/tools/wine-env.sh"

class='HKCR\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'
driver='HKCR\QORBRTDSimulator.QORBRTDSimulator'
other='C:\Program Files\IVI Foundation\IVI\Bin\IviConfigServer.dll'

fail() { echo "FAIL: $*" >&2; exit 1; }
query() { wine reg query "$@" </dev/null 2>/dev/null | tr -d '\r'; }
exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
add() { wine reg add "$@" /f </dev/null >/dev/null 2>&1 || fail "reg add $*"; }
expect_line() { grep -qxF "$1" <<<"$2" || fail "no line '$1' in:"$'\n'"$2"; }

if exists "$class" || exists "$driver"; then
  echo "the prefix has the store class or the driver registered already; left alone"
  exit 77
fi
cleanup() {
  wine reg delete "$class" /f </dev/null >/dev/null 2>&1
  exists "$driver" && "$root/tools/register.sh" -u "$dist" >/dev/null 2>&1
}
trap cleanup EXIT

standin=$(winepath -w "$dist/IviConfigServerStandIn.dll")
driver_dll=$(winepath -w "$dist/QORBRTDSimulator.dll")
skipped="skipping IviConfigServerStandIn.dll: the Configuration Server class is registered to $other"

add "$class\\InprocServer32" /ve /d "$other"
add "$class\\InprocServer32" /v ThreadingModel /d Both
add "$class\\ProgID" /ve /d IviConfigServer.IviConfigStore.1
before=$(query "$class" /s)

out=$("$root/tools/register.sh" "$dist" 2>&1) || fail "register.sh failed:"$'\n'"$out"
expect_line "$skipped" "$out"
expect_line "registered $driver_dll" "$out"
exists "$driver" || fail "the driver is not registered"
[ "$(query "$class" /s)" = "$before" ] || fail "registering changed the other server's key"

out=$("$root/tools/register.sh" -u "$dist" 2>&1) || fail "register.sh -u failed:"$'\n'"$out"
expect_line "$skipped" "$out"
expect_line "unregistered $driver_dll" "$out"
exists "$driver" && fail "the driver is still registered"
[ "$(query "$class" /s)" = "$before" ] || fail "unregistering changed the other server's key"

wine reg delete "$class" /f </dev/null >/dev/null 2>&1
add "$class\\InprocServer32" /ve /d "$(tr '[:lower:]' '[:upper:]' <<<"$standin")"
out=$("$root/tools/register.sh" "$dist" 2>&1) || fail "register.sh over its own registration failed:"$'\n'"$out"
expect_line "registered $standin" "$out"
query "$class\\InprocServer32" /ve | grep -qF "$standin" || fail "the stand-in's path was not written"
out=$("$root/tools/register.sh" -u "$dist" 2>&1) || fail "register.sh -u failed:"$'\n'"$out"
expect_line "unregistered $standin" "$out"
exists "$class" && fail "the stand-in's class key is still there"
echo "register.sh leaves another Configuration Server alone and takes its own registration back"
