#!/usr/bin/env bash
# run-example.sh: the driver as users install it. Builds the Windows dist/ folder and the
# two example clients, registers the folder's servers in the build's Wine prefix
# (tools/register.sh) and runs under Wine, each in simulation and against the card
# emulator (started natively on a random loopback address, port 7117, an RTD card in
# slot 1): the C example client, a C program on the public header and the DLL's
# exports, then the COM example client. A registration it made is taken back at the
# end, so the prefix's tests find it as before. Does all set-up itself (packages, build).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
# The build's prefix, whatever WINEPREFIX the caller's shell names.
export WINEPREFIX=$root/build/windows/wineprefix
. "$root/tools/wine-env.sh"

"$root/tools/install-deps.sh" || exit 1
QORB_TARGETS="card_emulator" "$root/tools/build.sh" native || exit 1
QORB_TARGETS="qorb_dist c_example_client com_example_client" "$root/tools/build.sh" windows || exit 1

emulator=$root/build/native/tests/emulator/card_emulator
wine_run=$root/build/windows/wine-run.sh
dist=$root/build/windows/dist
c_client=$root/build/windows/tools/example/c_example_client.exe
com_client=$root/build/windows/tools/example/com_example_client.exe
for program in "$emulator" "$c_client" "$com_client"; do
  [ -f "$program" ] || { echo "run-example: $program was not built" >&2; exit 1; }
done

# The emulator runs at most five minutes on its own, so nothing outlives this script.
pid=
log=$(mktemp)
registered=no
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -f "$log"
  [ $registered = yes ] && "$root/tools/register.sh" -u >/dev/null
  "$root/tools/wine-prefix.sh" stop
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

# A driver registered before (by hand, with tools/register.sh) stays registered.
echo "== registering build/windows/dist in the build's Wine prefix"
if ! "$wine_run" reg query 'HKCR\QORBRTDSimulator.QORBRTDSimulator' >/dev/null 2>&1; then
  registered=yes
fi
"$root/tools/register.sh" || exit 1

# The C client loads the DLLs of dist/ (found on the Wine PATH), the same ones COM has
# registered, as a user's program does from the folder it was installed in.
WINEPATH=$(winepath -w "$dist" 2>/dev/null) || exit 1
export WINEPATH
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
"$wine_run" "$com_client" --resource "TCPIP0::$address::INSTR" --slot 1
