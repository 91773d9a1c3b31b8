#!/usr/bin/env bash
# port-budget.sh [--seconds N] [layer|c|com ...]: what a program gets that opens driver
# sessions faster than the local ports allow, and the rate they allow; run by hand (about
# two minutes per path: it waits out TIME_WAIT twice). Every session binds its connection
# to a free local port, which stays in TIME_WAIT for 60 s after Close, so a machine
# sustains (its dynamic range) / 60 s sessions a second. Each path runs in a private
# network namespace with 300 local ports (tools/netns-run.sh), where using them up takes
# none from the machine:
#   layer   the implementation layer, native, optimised (build/bench);
#   c, com  the driver DLL through its C functions and its COM class, under Wine, in a
#           test prefix of its own made inside the namespace (wine-test.sh).
# All three by default. Prints per path the sessions opened and refused in 10-second
# steps, the refusal's status and text, when sessions came back, the sessions a minute of
# TIME_WAIT let through, and what the process held before and after. Exit status 0 when
# every path ran and left nothing behind.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=125
paths=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    layer | c | com) paths+=("$1"); shift ;;
    *) echo "usage: port-budget.sh [--seconds N] [layer|c|com ...]" >&2; exit 2 ;;
  esac
done
[ ${#paths[@]} -eq 0 ] && paths=(layer c com)
low=40000 high=40299

"$root/tools/install-deps.sh" || exit 1
QORB_TARGETS="port_budget" "$root/tools/build.sh" bench || exit 1
QORB_TARGETS="port_budget" "$root/tools/build.sh" windows || exit 1

read -r machine_low machine_high </proc/sys/net/ipv4/ip_local_port_range
machine_ports=$((machine_high - machine_low + 1))
echo "this machine: local ports $machine_low-$machine_high ($machine_ports): sustains $((machine_ports / 60)) sessions a second"
status=0
for path in "${paths[@]}"; do
  echo
  echo "== $path"
  case $path in
    layer) "$root/tools/netns-run.sh" $low $high "$root/build/bench/tests/ports/port_budget" \
             --path layer --seconds "$seconds" ;;
    *) "$root/tools/netns-run.sh" $low $high "$root/build/windows/wine-test.sh" \
         "$root/build/windows/tests/ports/port_budget.exe" --path "$path" --seconds "$seconds" ;;
  esac
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "== $path FAILED (exit status $rc)" >&2
    status=1
  fi
done
exit $status
