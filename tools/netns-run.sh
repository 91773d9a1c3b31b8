#!/usr/bin/env bash
# netns-run.sh [--wine PREFIX] LOW HIGH PROGRAM [ARG...]
# Runs PROGRAM in a network namespace of its own, with loopback up and the local port range
# LOW-HIGH, so that it can use up its local ports in seconds without taking one from the
# machine; QORB_NETNS_PORTS="LOW HIGH" tells it where it is. The network namespace comes
# with a user namespace, which needs no privileges where the system allows unprivileged
# user namespaces. Exit status 77 (a skip to CTest) when no such namespace can be made.
# With --wine, PROGRAM runs under Wine in PREFIX (made when missing) with a wineserver
# started inside the namespace: Wine's sockets are the wineserver's. PREFIX must serve
# nothing else, since a wineserver of it left from an earlier run is stopped first; runs
# on one PREFIX take turns.
set -u
here=$(cd "$(dirname "$0")" && pwd)
prefix=""
if [ "${1:-}" = --wine ]; then
  prefix=$2
  case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
  shift 2
fi
if [ $# -lt 3 ]; then
  echo "usage: netns-run.sh [--wine PREFIX] LOW HIGH PROGRAM [ARG...]" >&2
  exit 2
fi
low=$1 high=$2
shift 2

# Whether this is the namespace this script made, known from the namespace itself: a
# network namespace other than process 1's (where that can be read) and the one the script
# was started in, in a user namespace of its own (not the initial identity map), with
# nothing but loopback. The variables it passes inward say which ports were asked for;
# alone they could be inherited (from a shell that exported them), and the machine's own
# port range would then be written.
inside_own_namespace() {
  local mine init first second count
  [ "${QORB_NETNS_PORTS:-}" = "$low $high" ] || return 1
  mine=$(readlink /proc/self/ns/net 2>/dev/null) || return 1
  init=$(readlink /proc/1/ns/net 2>/dev/null)
  [ "$mine" != "$init" ] && [ "$mine" != "${QORB_NETNS_OUTER:-}" ] || return 1
  read -r first second count </proc/self/uid_map || return 1
  [ "$first $second $count" != "0 0 4294967295" ] || return 1
  [ "$(awk -F: 'NR > 2 { gsub(/ /, "", $1); print $1 }' /proc/net/dev)" = lo ]
}

if ! inside_own_namespace; then
  if ! unshare --user --map-root-user --net true 2>/dev/null; then
    echo "netns-run: this system makes no private network namespace here (unshare --user --net)" >&2
    exit 77
  fi
  wine_args=(); [ -n "$prefix" ] && wine_args=(--wine "$prefix")
  QORB_NETNS_PORTS="$low $high" QORB_NETNS_OUTER=$(readlink /proc/self/ns/net) \
    exec unshare --user --map-root-user --net "$0" "${wine_args[@]}" "$low" "$high" "$@"
fi

# Inside the namespace: loopback comes down, and no iproute2 is needed to bring it up.
python3 - <<'EOF' || { echo "netns-run: cannot bring loopback up" >&2; exit 77; }
import fcntl, socket, struct
SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8913, 0x8914, 0x1
with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
    flags = struct.unpack("16sH", fcntl.ioctl(s, SIOCGIFFLAGS, struct.pack("16sH", b"lo", 0)))[1]
    fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH", b"lo", flags | IFF_UP))
EOF
if ! echo "$low $high" >/proc/sys/net/ipv4/ip_local_port_range; then
  echo "netns-run: cannot set the local port range" >&2
  exit 77
fi

[ -z "$prefix" ] && exec "$@"

export WINEPREFIX=$prefix
. "$here/wine-env.sh"
mkdir -p "$(dirname "$prefix")"
exec 8>"$prefix.netns-lock"
flock -w 900 8 || { echo "netns-run: $prefix stayed busy" >&2; exit 1; }
# A wineserver of this prefix from another namespace would make the program's sockets there.
wine_stop_prefix "$prefix" 8>&-
"$here/wine-prefix.sh" ensure 8>&- || { echo "netns-run: cannot prepare $prefix" >&2; exit 1; }
# The helpers that wineboot leaves running when it makes the prefix in such a namespace
# never got rpcss started there, and every COM activation then waited 3 to 10 s for it;
# a server started afresh starts it at once.
wine_stop_prefix "$prefix" 8>&-
"$here/wine-program.sh" "$@" 8>&-
rc=$?
wine_stop_prefix "$prefix" 8>&-
exit $rc
