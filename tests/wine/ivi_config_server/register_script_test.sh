#!/usr/bin/env bash
# register_script_test.sh ROOT DIST: tools/register.sh in the Wine prefix that WINEPREFIX
# names (a test prefix of its own) where another IVI Configuration Server holds the store
# class. Both ways the stand-in is skipped, saying so, the driver is registered and
# unregistered, and the other server's key stays exactly as it was. Then the stand-in's
# own registration under another spelling (capitals) counts as its own: registered over
# and removed again.
set -u
root=$1 dist=$2
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$root/tools/wine-env.sh"

class='HKCR\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'
driver='HKCR\QORBRTDSimulator.QORBRTDSimulator'
other='C:\Program Files\IVI Foundation\IVI\Bin\IviConfigServer.dll'

fail() { echo "FAIL: $*" >&2; exit 1; }
query() { wine reg query "$@" </dev/null 2>/dev/null | tr -d '\r'; }
exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
add() { wine reg add "$@" /f </dev/null >/dev/null 2>&1 || fail "reg add $*"; }
expect_line() { grep -qxF "$1" <<<"$2" || fail "no line '$1' in:"$'\n'"$2"; }

exists "$class" && fail "a new prefix has the store class registered"
exists "$driver" && fail "a new prefix has the driver registered"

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
