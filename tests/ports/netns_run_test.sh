#!/usr/bin/env bash
# netns_run_test.sh ROOT: tools/netns-run.sh makes its namespace even when the variables
# by which it knows it is inside one come from the caller's environment (exported in a
# shell, say): the program runs in another network namespace with the port range asked
# for, and the machine's own port range is left as it was. Exit 77 where the system makes
# no private network namespace.
set -u
root=$1
range=/proc/sys/net/ipv4/ip_local_port_range
fail() { echo "FAIL: $*" >&2; exit 1; }

before=$(cat "$range")
outer=$(readlink /proc/self/ns/net)
for inherited in "$outer" "net:[1]" ""; do
  out=$(QORB_NETNS_PORTS="40100 40163" QORB_NETNS_OUTER=$inherited \
        "$root/tools/netns-run.sh" 40100 40163 sh -c "readlink /proc/self/ns/net; cat $range")
  rc=$?
  [ $rc -eq 77 ] && { echo "$out"; exit 77; }
  [ $rc -eq 0 ] || fail "netns-run.sh exited $rc with QORB_NETNS_OUTER='$inherited': $out"
  if [ "$(cat "$range")" != "$before" ]; then
    changed=$(cat "$range")
    echo "$before" >"$range"  # put back, where this test may
    fail "the machine's port range changed to $changed"
  fi
  inner=$(sed -n 1p <<<"$out")
  [ "$inner" != "$outer" ] || fail "the program ran in the caller's network namespace ($inner)"
  [ "$(sed -n 2p <<<"$out" | awk '{ print $1 "-" $2 }')" = "40100-40163" ] ||
    fail "the program's port range is '$(sed -n 2p <<<"$out")', not 40100-40163"
done
echo "netns-run.sh makes its own namespace whatever its variables say"
