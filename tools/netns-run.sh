#!/usr/bin/env bash
# netns-run.sh LOW HIGH PROGRAM [ARG...]: PROGRAM in a network namespace of its own with
# loopback up and the local port range LOW-HIGH (QORB_NETNS_PORTS="LOW HIGH"), so that it can
# use up its ports in seconds without taking one from the machine; exit 77 where the system
# makes no such namespace (it comes with a user namespace, needing no privileges where they are
# allowed). Windows programs run through wine-test.sh: Wine's sockets are its wineserver's, so
# the test prefix and its server are made inside.
set -u
[ $# -ge 3 ] || { echo "usage: netns-run.sh LOW HIGH PROGRAM [ARG...]" >&2; exit 2; }
export QORB_NETNS_PORTS="$1 $2"
shift 2
if ! unshare --user --map-root-user --net true 2>/dev/null; then
  echo "netns-run: this system makes no private network namespace here (unshare --user --net)" >&2
  exit 77
fi
# Loopback comes down in a new namespace.
exec unshare --user --map-root-user --net sh -c '
  ip link set lo up && echo "$QORB_NETNS_PORTS" >/proc/sys/net/ipv4/ip_local_port_range ||
    { echo "netns-run: cannot bring loopback up with the local port range" >&2; exit 77; }
  exec "$@"' sh "$@"
