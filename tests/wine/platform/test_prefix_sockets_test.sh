#!/usr/bin/env bash
# test_prefix_sockets_test.sh SHARED TEST_PREFIX WORK: a run in a test prefix leaves no
# socket folder of its wineserver wherever Wine put it, and takes no other prefix's: in the
# login's runtime folder /run/user/UID/wine (a desktop or ssh login) and below TMPDIR where
# there is none. The runtime folder is stood in for in a private mount namespace (a tmpfs
# over /run/user), never made on the machine itself; SHARED is the base whose template a
# base of this test's own links.
set -u
here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
fail() { echo "FAIL: $*" >&2; exit 1; }

# Inside the namespace: an empty /run/user of its own, and the runtime folder where asked.
private_run_user() {
  if [ -d /run/user ]; then
    mount -t tmpfs -o mode=755 tmpfs /run/user
  else
    mount -t tmpfs -o mode=755 tmpfs /run && mkdir /run/user
  fi || return 1
  [ "$1" = runtime ] || return 0
  mkdir -m 700 "/run/user/$(id -u)" "/run/user/$(id -u)/wine"
}

# server_name DIR: the name wineserver gives DIR's socket folder.
server_name() { printf 'server-%x-%x' $(stat -L -c '%d %i' "$1"); }

# The socket folders of each case: where they sit, the pattern of a prefix's folder there,
# and the folder a prefix of another user of that place has there already.
sockets_of() {
  case $1 in
    runtime) where=/run/user/$(id -u)/wine pattern='server-*' other=$where/server-0-0 ;;
    temporary) where=$TMPDIR pattern='wine-*' other=$TMPDIR/wine-Other0/server-0-0 ;;
  esac
}
count() { find "$where" -mindepth 1 -maxdepth 1 -name "$pattern" | wc -l; }

case ${1:-} in
  --probe) private_run_user runtime; exit ;;
  --inside)
    # --inside CASE BASE TEST_PREFIX: a run in BASE with the case's socket folders counted.
    kind=$2 base=$3 test_prefix=$4
    private_run_user "$kind" || fail "cannot mount a tmpfs over /run/user"
    sockets_of "$kind"
    mkdir -p -m 700 "$(dirname "$other")" "$other" || fail "cannot make $other"
    before=$(count)
    "$test_prefix" "$base" "$BASH" "$self" --during "$kind" "$before" ||
      fail "the run with the $kind socket folder failed with status $?"
    [ "$(count)" -eq "$before" ] ||
      fail "$kind case: $before socket folders in $where before the run, $(count) after: $(ls -A "$where" | tr '\n' ' ')"
    [ -d "$other" ] || fail "$kind case: another prefix's socket folder was removed: $other"
    exit 0
    ;;
  --during)
    # --during CASE BEFORE: in the run, the run's own socket folder is where the case puts it.
    kind=$2 before=$3
    sockets_of "$kind"
    own=$(server_name "$WINEPREFIX")
    case $kind in
      runtime)
        [ -d "$where/$own" ] || fail "no socket folder $own in $where: $(ls -A "$where" | tr '\n' ' ')"
        [ -e "$WINEPREFIX/wineserver" ] && fail "Wine named a folder below TMPDIR with a runtime folder present" ;;
      temporary)
        [ -d "$TMPDIR/$(cat "$WINEPREFIX/wineserver")/$own" ] ||
          fail "no socket folder $own below $TMPDIR: $(ls -A "$TMPDIR" | tr '\n' ' ')" ;;
    esac
    [ "$(count)" -eq $((before + 1)) ] || fail "the run did not add one socket folder to $where"
    exit 0
    ;;
esac

. "$here/private_mounts.sh"
private_mounts_test_start sockets "$@"
. "$here/../../../tools/wine-env.sh"

# Removal alone, where a folder below TMPDIR is not the prefix's alone: a copied prefix's
# wineserver file names the folder of the one it was copied from, whose server is beside
# its own there; and a folder named there through a link leads nowhere else.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/prefix" "$work/elsewhere/wine-Linked0"
own=$(server_name "$work/prefix")
mkdir -p -m 700 "$TMPDIR/wine-Shared0/$own" "$TMPDIR/wine-Shared0/server-0-0" "$work/elsewhere/wine-Linked0/$own"
printf 'wine-Shared0' >"$work/prefix/wineserver"
wine_remove_sockets "$work/prefix"
[ -e "$TMPDIR/wine-Shared0/$own" ] && fail "the prefix's socket folder below TMPDIR is still there"
[ -d "$TMPDIR/wine-Shared0/server-0-0" ] || fail "the other prefix's socket folder beside it was removed"
ln -s "$work/elsewhere/wine-Linked0" "$TMPDIR/wine-Linked0"
printf 'wine-Linked0' >"$work/prefix/wineserver"
wine_remove_sockets "$work/prefix"
[ -d "$work/elsewhere/wine-Linked0/$own" ] || fail "a folder was removed through a link below TMPDIR"
rm -rf "$TMPDIR" "$work/prefix" "$work/elsewhere"
mkdir -p "$TMPDIR"

"$(dirname "$0")/linked_base.sh" "$shared" "$work/base" || fail "cannot make a base in $work/base"
private_mounts_or_skip "a run with the login's runtime folder" "$BASH" "$self" --probe
for kind in runtime temporary; do
  "${private_mounts[@]}" "$BASH" "$self" --inside "$kind" "$work/base" "$test_prefix" </dev/null ||
    fail "the $kind case failed (status $?)"
done
echo "no socket folder is left in the runtime folder or below TMPDIR, and no other prefix's is taken"
