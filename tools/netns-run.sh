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
# on one PREFIX take turns (PREFIX's lock, qorb_lock).
# Owns the namespace and PREFIX's server in it; the run's processes and deadline are
# tools/supervisor.py's, started here before anything else (before the wait for PREFIX),
# where the caller has none. Stopped by a signal, it keeps PREFIX's lock until PREFIX's
# Wine processes are gone.
set -u
here=$(cd "$(dirname "$0")" && pwd)
prefix=""
if [ "${1:-}" = --wine ]; then
  prefix=$2
  shift 2
fi
if [ $# -lt 3 ]; then
  echo "usage: netns-run.sh [--wine PREFIX] LOW HIGH PROGRAM [ARG...]" >&2
  exit 2
fi
low=$1 high=$2
shift 2

# The mark by which the part of this script that unshare runs knows it was started so:
# the process id (unshare replaces this process in place, so the part inside has the same
# one), a descriptor this process holds open on the network namespace it was started in,
# and that namespace's name. Interfaces tell nothing: where tunnel modules are loaded the
# kernel gives each new namespace fallback devices beside loopback.
read -r mark_pid mark_fd mark_net <<<"${QORB_NETNS_MARK:-}"
mark_is_ours() {
  [ "$mark_pid" = "$$" ] && [[ $mark_fd =~ ^[0-9]+$ ]] && [ -n "$mark_net" ] &&
    [ "$(readlink "/proc/self/fd/$mark_fd" 2>/dev/null)" = "$mark_net" ]
}

# Whether the namespace the mark led here is a private one: a network namespace other
# than the one the outer part ran in, in a user namespace of its own (not the initial
# identity map).
private_namespace() {
  local mine first second count
  mine=$(readlink /proc/self/ns/net 2>/dev/null) && [ "$mine" != "$mark_net" ] || return 1
  read -r first second count </proc/self/uid_map || return 1
  [ "$first $second $count" != "0 0 4294967295" ]
}

if ! mark_is_ours; then
  wine_args=(); [ -n "$prefix" ] && wine_args=(--wine "$prefix")
  "$here/supervisor.py" --owned || exec "$here/supervisor.py" "$0" "${wine_args[@]}" "$low" "$high" "$@"
  # A mark in the caller's environment (exported in a shell, or left by a run that
  # started this one) is not ours: this part makes the namespace, once.
  if ! unshare --user --map-root-user --net true 2>/dev/null; then
    echo "netns-run: this system makes no private network namespace here (unshare --user --net)" >&2
    exit 77
  fi
  exec {net_fd}</proc/self/ns/net || { echo "netns-run: cannot open /proc/self/ns/net" >&2; exit 1; }
  QORB_NETNS_PORTS="$low $high" QORB_NETNS_MARK="$$ $net_fd $(readlink "/proc/self/fd/$net_fd")" \
    exec unshare --user --map-root-user --net "$0" "${wine_args[@]}" "$low" "$high" "$@"
fi
# Started by the part above: this part never makes another namespace.
if ! private_namespace; then
  echo "netns-run: unshare left the script in the network namespace it was started in ($mark_net)" >&2
  exit 1
fi
exec {mark_fd}<&-
unset QORB_NETNS_MARK

# Inside the namespace: loopback comes down, and no iproute2 is needed to bring it up.
/usr/bin/python3 - <<'EOF' || { echo "netns-run: cannot bring loopback up" >&2; exit 77; }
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

. "$here/wine-env.sh"
qorb_path prefix "$prefix" || exit 2
export WINEPREFIX=$prefix
# Made (or found ready) first: its lock is inside it. ensure leaves no server of its own running.
"$here/wine-prefix.sh" ensure --own || { echo "netns-run: cannot prepare $prefix" >&2; exit 1; }
if ! qorb_lock 8 "$prefix" -n; then
  echo "netns-run: waiting for $prefix, which another run holds" >&2
  flock -w 900 8 || { echo "netns-run: $prefix stayed busy" >&2; exit 1; }
fi
# The prefix stays for the next run; its server (in this namespace) and socket folder, outside
# it, do not. Stopped by a signal, this script ends once the program has (the supervisor
# signals both) and stops the server with the lock still held, ignoring signals from then
# on, in a session of its own that a signal to the run's group does not reach.
stop_server() {
  trap '' TERM INT HUP
  setsid bash -c '. "$1" && wine_stop_prefix "$2" && wine_remove_sockets "$2"' bash \
    "$here/wine-env.sh" "$prefix" 8>&- </dev/null
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
# A wineserver of this prefix from another namespace would make the program's sockets there.
wine_stop_prefix "$prefix" 8>&-
"$here/wine-program.sh" "$@" 8>&-
