#!/usr/bin/env bash
# netns_run_test.sh ROOT CASE: tools/netns-run.sh runs its program in a network namespace
# of its own, with the port range asked for, and leaves the caller's namespace and the
# machine's port range alone:
#   inherited         whatever the caller's environment holds: the ports exported in a
#                     shell, a mark that named a namespace made before (by an earlier form
#                     of the script), a run started from the program of another run;
#   fallback-devices  where each new network namespace comes with interfaces beside
#                     loopback, as the kernel gives it tunnel fallback devices (tunl0, sit0)
#                     where their modules are loaded: stood in for by an unshare that adds
#                     them to each namespace it makes. One namespace is made, not a nest.
# Any failure of the script fails the test, its exit status 77 too. Exit 77 only where this
# test finds the system makes no private network namespace with a port range of its own
# (for fallback-devices, also where no interface can be added in one).
set -u
root=$1 case=$2
script=$root/tools/netns-run.sh
range=/proc/sys/net/ipv4/ip_local_port_range
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
unset QORB_NETNS_PORTS QORB_NETNS_MARK

unshare --user --map-root-user --net sh -c 'echo 40100 40163 >"$1"' sh "$range" 2>/dev/null ||
  skip "this system makes no private network namespace with a port range of its own (unshare --user --net)"

before=$(cat "$range")
outer=$(readlink /proc/self/ns/net)
# The program: its network namespace, its port range and its interfaces, a line each.
probe=(sh -c 'readlink /proc/self/ns/net; cat "$1"; tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d " " | tr "\n" " "'
       sh "$range")

# machine_range_kept: the caller's port range is as it was (put back where it was not).
machine_range_kept() {
  local now
  now=$(cat "$range")
  [ "$now" = "$before" ] && return 0
  echo "$before" >"$range"
  fail "$1: the caller's port range changed to $now"
}

# expect_own LABEL RC OUTPUT [LINE]: the run ended well and the probe's lines, from LINE
# on (1 by default), show a namespace other than the caller's with the range asked for.
expect_own() {
  local label=$1 rc=$2 out=$3 at=${4:-1} inner
  machine_range_kept "$label"
  [ "$rc" -eq 0 ] || fail "$label: netns-run.sh exited $rc:"$'\n'"$out"
  inner=$(sed -n "${at}p" <<<"$out")
  [ -n "$inner" ] && [ "$inner" != "$outer" ] || fail "$label: the program ran in the caller's network namespace ($inner)"
  [ "$(sed -n "$((at + 1))p" <<<"$out" | awk '{ print $1 "-" $2 }')" = "40100-40163" ] ||
    fail "$label: the program's port range is '$(sed -n "$((at + 1))p" <<<"$out")', not 40100-40163"
}

inherited() {
  local fd out rc middle
  exec {fd}</proc/self/ns/net
  # What a caller's environment may hold: LABEL, then the variables.
  local cases=(
    "nothing inherited" ""
    "the ports exported in a shell" "QORB_NETNS_PORTS=40100 40163"
    "a mark of process 1" "QORB_NETNS_MARK=1 0 $outer"
    "a mark of this shell, with its descriptor" "QORB_NETNS_MARK=$$ $fd $outer"
  )
  local i label assignment
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    label=${cases[i]} assignment=${cases[i + 1]}
    if [ -n "$assignment" ]; then
      out=$(env "QORB_NETNS_PORTS=40100 40163" "$assignment" "$script" 40100 40163 "${probe[@]}" 2>&1)
    else
      out=$("$script" 40100 40163 "${probe[@]}" 2>&1)
    fi
    expect_own "$label" $? "$out"
  done

  # A run started from the program of another run inherits what that run gives its
  # program: it makes a namespace of its own below that one.
  out=$("$script" 40100 40163 sh -c 'readlink /proc/self/ns/net; exec "$@"' sh "$script" 40100 40163 "${probe[@]}" 2>&1)
  rc=$?
  expect_own "a run inside a run" $rc "$out" 2
  middle=$(sed -n 1p <<<"$out")
  [ "$(sed -n 2p <<<"$out")" != "$middle" ] || fail "a run inside a run: the program ran in its caller's namespace ($middle)"

  # A mark made for the script's own process id, with a descriptor on the caller's namespace.
  out=$(exec env "QORB_NETNS_MARK=$BASHPID $fd $outer" "$script" 40100 40163 "${probe[@]}" 2>&1)
  expect_own "a mark forged for the script's own process" $? "$out"
  exec {fd}<&-
  echo "netns-run.sh makes its own namespace whatever its variables say"
}

fallback_devices() {
  local rc out
  work=$(mktemp -d) || fail "mktemp"
  trap 'rm -rf "$work"' EXIT
  ln -s "$root/tests/ports/fallback_devices_unshare.py" "$work/unshare"
  export QORB_TEST_REAL_UNSHARE QORB_TEST_UNSHARE_LOG=$work/unshare.log
  QORB_TEST_REAL_UNSHARE=$(type -P unshare) || skip "no unshare"
  "$QORB_TEST_REAL_UNSHARE" --user --map-root-user --net \
    "$work/unshare" --in-namespace true 2>/dev/null
  rc=$?
  [ $rc -eq 3 ] && skip "no interface can be added in a private network namespace here (no tun device, dummy or bridge link)"
  [ $rc -eq 0 ] || fail "the stand-in for the kernel's fallback devices failed (exit $rc)"

  : >"$QORB_TEST_UNSHARE_LOG"
  out=$(PATH=$work:$PATH "$script" 40100 40163 "${probe[@]}" 2>&1)
  expect_own "beside fallback devices" $? "$out"
  [[ " $(sed -n 3p <<<"$out")" == *" tunl0 "* ]] ||
    fail "the stand-in added no fallback devices; the program saw: $(sed -n 3p <<<"$out")"
  # Beside its probe (true), one namespace for the program, not a nest.
  [ "$(grep -cvxF true "$QORB_TEST_UNSHARE_LOG")" -eq 1 ] ||
    fail "netns-run.sh made $(grep -cvxF true "$QORB_TEST_UNSHARE_LOG") namespaces for its program, not one"
  echo "netns-run.sh makes one namespace of its own beside the kernel's fallback devices"
}

case $case in
  inherited) inherited ;;
  fallback-devices) fallback_devices ;;
  *) echo "usage: netns_run_test.sh ROOT inherited|fallback-devices" >&2; exit 2 ;;
esac
