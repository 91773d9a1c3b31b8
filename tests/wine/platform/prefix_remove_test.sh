#!/usr/bin/env bash
# prefix_remove_test.sh WINE_PREFIX_TOOL SCRATCH: `wine-prefix.sh remove` takes a prefix away
# with its server's socket folder below the temporary folder and with a process still
# running in it, and does not stop itself, though it runs with that prefix's environment.
set -u
tool=$1 scratch=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$scratch" && scratch=$(cd "$scratch" && pwd) || fail "cannot make $scratch"
prefix=$(mktemp -d "$scratch/prefix.XXXXXX") || fail "cannot make a prefix folder"
sockets=$(mktemp -d "${TMPDIR:-/tmp}/wine-XXXXXX") || fail "cannot make a socket folder"
orphan=
trap 'rm -rf "$prefix" "$sockets"; [ -n "$orphan" ] && kill "$orphan" 2>/dev/null' EXIT
# As Wine writes it: the name alone, read-only (Wine makes another folder for any other).
printf '%s' "$(basename "$sockets")" >"$prefix/wineserver" && chmod 400 "$prefix/wineserver"
env WINEPREFIX="$prefix" sleep 600 </dev/null >/dev/null 2>&1 &
orphan=$!

WINEPREFIX=$prefix "$tool" remove
rc=$?
[ $rc -eq 0 ] || fail "wine-prefix.sh remove exited $rc"
[ -e "$prefix" ] && fail "the prefix is still there: $prefix"
[ -e "$sockets" ] && fail "its socket folder is still there: $sockets"
kill -0 "$orphan" 2>/dev/null && fail "the process left in the prefix still runs"
echo "the prefix, its socket folder and its last process are gone"
