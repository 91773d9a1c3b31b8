#!/usr/bin/env bash
# run-example.sh: the driver as users install it. Builds the Windows package and the
# example clients, lays out the build's Wine prefix as a machine with the IVI Shared
# Components (tools/ivi-machine.sh; a layout made before stays), installs the package there
# with `msiexec /qn`, builds the C example client with mingw against the INSTALLED header
# and import library, and runs under Wine, each in simulation and against the card emulator
# (started natively on a random loopback address, port 7117, an RTD card in slot 1): the C
# example client, a C program on the public header and the DLL's exports, then the COM
# example client, which creates the installed driver by its ProgID. Once the install has
# succeeded, uninstalls with `msiexec /x` at the end, whatever failed after it, and checks
# that the IVI folders hold what they held before (a failed install was rolled back and is
# not uninstalled). Prints the install and uninstall times. Does all set-up itself (packages, build).
# msiexec's logs: build/windows/run-example/install.log and uninstall.log.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
# The build's prefix, whatever WINEPREFIX the caller's shell names.
export WINEPREFIX=$root/build/windows/wineprefix
. "$root/tools/wine-env.sh"

"$root/tools/install-deps.sh" || exit 1
QORB_TARGETS="card_emulator" "$root/tools/build.sh" native || exit 1
QORB_TARGETS="qorb_dist qorb_package com_example_client" "$root/tools/build.sh" windows || exit 1

emulator=$root/build/native/tests/emulator/card_emulator
wine_run=$root/build/windows/wine-run.sh
com_client=$root/build/windows/tools/example/com_example_client.exe
c_source=$root/tools/example/c_example_client.c
work=$root/build/windows/run-example
for program in "$emulator" "$com_client"; do
  [ -f "$program" ] || { echo "run-example: $program was not built" >&2; exit 1; }
done
packages=("$root"/build/windows/package/*.msi)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] ||
  { echo "run-example: build/windows/package/ holds no single .msi: ${packages[*]}" >&2; exit 1; }
package=${packages[0]}
mkdir -p "$work" || exit 1

# Windows names of files below / (Wine's drive Z:), without a Wine start for each.
windows_path() {
  if [ "${winepath_needed:-no}" = yes ]; then winepath -w "$1" 2>/dev/null; else
    local p=$1; printf 'Z:%s\n' "${p//\//\\}"; fi
}

echo "== laying out the build's Wine prefix as a machine with the IVI Shared Components"
env -u WINEPREFIX "$root/tools/ivi-machine.sh" || exit 1
[ "$(readlink "$WINEPREFIX/dosdevices/z:" 2>/dev/null)" = / ] && winepath_needed=no || winepath_needed=yes
ivi_root="$WINEPREFIX/drive_c/Program Files/IVI Foundation/IVI"
ivi_data="$WINEPREFIX/drive_c/ProgramData/IVI Foundation/IVI"
if [ -e "$ivi_root/Bin/QORBRTDSimulator.dll" ]; then
  echo "run-example: the driver is installed in $WINEPREFIX already; this run installs and uninstalls it itself, so uninstall it first: WINEPREFIX=$WINEPREFIX wine msiexec /x $(windows_path "$package")" >&2
  exit 1
fi
# What the IVI folders hold before the install: the uninstall leaves them so.
listing() { (cd "$WINEPREFIX/drive_c" && find "Program Files/IVI Foundation" "ProgramData/IVI Foundation" -printf '%p %y\n' | LC_ALL=C sort); }
listing >"$work/before.txt"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# msiexec ACTION LOG: the package installed (/i) or uninstalled (/x) silently, logged.
msiexec() {
  local start rc
  rm -f "$work/$2"
  start=$(now)
  wine msiexec "$1" "$(windows_path "$package")" /qn /l*v "$(windows_path "$work/$2")" </dev/null >"$work/$2.out" 2>&1
  rc=$?
  took=$(seconds "$start" "$(now)")
  [ $rc -eq 0 ] && return 0
  wine_output "$work/$2.out" >&2
  # The log's lines that say what failed (UTF-16 where it starts with its byte order mark).
  if [ "$(head -c 2 "$work/$2" 2>/dev/null | od -An -tx1 | tr -d ' ')" = fffe ]; then
    iconv -f UTF-16 -t UTF-8 "$work/$2"
  else
    cat "$work/$2" 2>/dev/null
  fi | tr -d '\r' |
    grep -iE 'error|fail|return value 3' | tail -n 20 >&2
  echo "run-example: msiexec $1 failed (exit $rc) after $took s; log: $work/$2" >&2
  return 1
}

# The emulator runs at most five minutes on its own, so nothing outlives this script.
pid=
log=$(mktemp)
installed=no
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -f "$log"
  if [ $installed = yes ]; then
    echo
    echo "== uninstalling: msiexec /x /qn"
    if msiexec /x uninstall.log; then
      echo "uninstalled in $took s"
      # Wine's msiexec removes a folder that the uninstall left empty even where it existed
      # before (Lib_x64\msc of a machine with no other driver): the layout makes it again.
      env -u WINEPREFIX "$root/tools/ivi-machine.sh" | grep -F "made " || true
      listing | diff "$work/before.txt" - >"$work/left.txt" || {
        echo "run-example: the uninstall left the IVI folders changed:" >&2
        cat "$work/left.txt" >&2
        status=1
      }
    else
      status=1
    fi
  fi
  "$root/tools/wine-prefix.sh" stop
  exit "${status:-1}"
}
trap cleanup EXIT

# A random loopback address of its own (tried again when taken); ready once it says
# "listening on", within ten seconds.
start_emulator() {
  address=127.$((RANDOM % 254 + 1)).$((RANDOM % 254 + 1)).$((RANDOM % 254 + 1))
  : >"$log"
  "$emulator" --address "$address" --slot 1 --run-seconds 300 >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=
  return 1
}
started=no
for _ in 1 2 3; do
  if start_emulator; then started=yes; break; fi
done
if [ "$started" != yes ]; then
  echo "run-example: the card emulator did not start" >&2
  cat "$log" >&2
  exit 1
fi

echo
echo "== installing ${package##*/}: msiexec /i /qn"
# A failed install was rolled back and left nothing to uninstall: only a successful one is
# uninstalled at the end.
msiexec /i install.log || exit 1
installed=yes
echo "installed in $took s"
for file in Bin/QORBRTDSimulator.dll Include/QORBRTDSimulator.h Lib_x64/msc/QORBRTDSimulator.lib; do
  [ -f "$ivi_root/$file" ] || { echo "run-example: the install put no $file into the IVI root" >&2; exit 1; }
done

# The C client as a user builds it on the machine: the installed header (which includes the
# IVI folder's visatype.h and ivi.h) and the installed import library, nothing of the build's.
echo
echo "== building the C example client against the installed header and import library"
c_client=$work/c_example_client.exe
x86_64-w64-mingw32-gcc -std=c99 -Wall -Wextra -pedantic -O1 -I "$ivi_root/Include" -o "$c_client" \
  "$c_source" "$ivi_root/Lib_x64/msc/QORBRTDSimulator.lib" -static || exit 1

# The C client finds QORBRTDSimulator.dll and IviCShared_64.dll in the IVI Bin folder,
# which is on the system Path, as an installed program does.
echo
echo "== C example client in simulation"
"$wine_run" "$c_client" --simulate || exit 1
echo
echo "== C example client against the card emulator at $address:7117"
"$wine_run" "$c_client" --resource "TCPIP0::$address::INSTR" --slot 1 || exit 1
echo
echo "== COM example client in simulation"
"$wine_run" "$com_client" --simulate || exit 1
echo
echo "== COM example client against the card emulator at $address:7117"
"$wine_run" "$com_client" --resource "TCPIP0::$address::INSTR" --slot 1 || exit 1
status=0
