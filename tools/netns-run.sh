#!/usr/bin/env bash
# netns-run.sh [--wine PREFIX] LOW HIGH PROGRAM [ARG...]: PROGRAM in a network namespace of its
# own with loopback up and the local port range LOW-HIGH (QORB_NETNS_PORTS="LOW HIGH"), so that
# it can use up its ports in seconds without taking one from the machine. The namespace comes
# with a user namespace, which needs no privileges where the system allows them; exit 77 where
# none can be made. With --wine, PROGRAM runs under Wine in PREFIX (made when missing) with a
# wineserver inside the namespace, as Wine's sockets are its server's: a server of PREFIX left
# from another run is stopped first, so PREFIX must serve nothing else; runs on one PREFIX take
# turns (its lock), and one stopped by a signal keeps the lock until PREFIX's server is gone.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --in-namespace ]; then
  # This script's own part, started below through unshare with WINEPREFIX ready and locked
  # (descriptor 8): the servers are stopped from inside, where their sockets are found.
  shift
  . "$here/wine-env.sh"
  stop_server() {
    trap '' TERM INT HUP
    setsid bash -c '. "$1" && wine_stop_prefix "$2" && wine_remove_sockets "$2"' bash \
      "$here/wine-env.sh" "$WINEPREFIX" 8>&- </dev/null
  }
  trap stop_server EXIT
  # Stopped by a signal, this part ends once the program has (the supervisor signals both).
  trap 'exit 143' TERM; trap 'exit 130' INT; trap 'exit 129' HUP
  wine_stop_prefix "$WINEPREFIX" 8>&-
  "$here/wine-program.sh" "$@" 8>&-
  exit
fi
prefix=""
if [ "${1:-}" = --wine ]; then
  prefix=$2
  shift 2
fi
if [ $# -lt 3 ]; then
  echo "usage: netns-run.sh [--wine PREFIX] LOW HIGH PROGRAM [ARG...]" >&2
  exit 2
fi
export QORB_NETNS_PORTS="$1 $2"
shift 2
if ! unshare --user --map-root-user --net true 2>/dev/null; then
  echo "netns-run: this system makes no private network namespace here (unshare --user --net)" >&2
  exit 77
fi
if [ -n "$prefix" ]; then
  . "$here/wine-env.sh"
  qorb_path prefix "$prefix" || exit 2
  export WINEPREFIX=$prefix
  # Made (or found ready) first: its lock is inside it. ensure leaves no server of its own running.
  "$here/wine-prefix.sh" ensure --own || { echo "netns-run: cannot prepare $prefix" >&2; exit 1; }
  if ! qorb_lock 8 "$prefix" -n; then
    echo "netns-run: waiting for $prefix, which another run holds" >&2
    flock -w 900 8 || { echo "netns-run: $prefix stayed busy" >&2; exit 1; }
  fi
  set -- "$0" --in-namespace "$@"
fi
# Loopback comes down in a new namespace; no iproute2 is needed to bring it up.
exec unshare --user --map-root-user --net /usr/bin/python3 -c '
import fcntl, os, socket, struct, sys
try:
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        flags = struct.unpack("16sH", fcntl.ioctl(s, 0x8913, struct.pack("16sH", b"lo", 0)))[1]  # SIOCGIFFLAGS
        fcntl.ioctl(s, 0x8914, struct.pack("16sH", b"lo", flags | 1))  # SIOCSIFFLAGS, IFF_UP
    with open("/proc/sys/net/ipv4/ip_local_port_range", "w") as f:
        f.write(os.environ["QORB_NETNS_PORTS"])
except OSError as e:
    print(f"netns-run: cannot bring loopback up with the local port range: {e}", file=sys.stderr)
    sys.exit(77)
try:
    os.execvp(sys.argv[1], sys.argv[1:])
except OSError as e:
    sys.exit(f"netns-run: cannot run {sys.argv[1]}: {e.strerror}")' "$@"
