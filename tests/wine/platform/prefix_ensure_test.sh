#!/usr/bin/env bash
# prefix_ensure_test.sh TOOL SCRATCH, in a test run (WINEPREFIX names its prefix):
# `wine-prefix.sh ensure` makes a prefix ready beside a user's Wine program that runs in it
# under another spelling of its name (a trailing slash, a symbolic link, WINEPREFIX unset so
# that HOME/.wine names it), and leaves that program running: it stops only a server it
# started. The prefix is a linked copy of the run's, made not ready again for each spelling.
set -u
[ $# -eq 2 ] || { echo "usage: prefix_ensure_test.sh TOOL SCRATCH" >&2; exit 2; }
tool=$1 scratch=$2
: "${WINEPREFIX:?WINEPREFIX must name the prefix of a test run}"
. "$(dirname "$tool")/wine-env.sh"
. "$(dirname "$0")/marked_programs.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf -- "$scratch" && mkdir -p -- "$scratch/home" && scratch=$(cd "$scratch" && pwd -P) ||
  fail "cannot make $scratch"
prefix=$scratch/home/.wine
mark="$$.$RANDOM"
# The processes started with this test's mark in their environment: the user's programs.
marked() { marked_by "QORB_ENSURE_TEST=$mark"; }
trap 'kill -9 $(marked) 2>/dev/null; wine_remove_prefix "$prefix"; rm -rf -- "$scratch"' EXIT
# Its own lock and socket folder, not links to the run's.
cp -al -- "$WINEPREFIX" "$prefix" && rm -f -- "$prefix/.qorb-lock" "$prefix/wineserver" ||
  fail "cannot copy the run's prefix"
ln -s "$prefix" "$scratch/link" || fail "cannot make a link"

# as_user SPELLING COMMAND...: COMMAND with the prefix named as the user named it.
as_user() {
  case $1 in
    slash) WINEPREFIX=$prefix/ "${@:2}" ;;
    link) WINEPREFIX=$scratch/link "${@:2}" ;;
    unset) (unset WINEPREFIX; HOME=$scratch/home "${@:2}") ;;
  esac
}
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

for spelling in slash link unset; do
  rm -f -- "$prefix/.qorb-ready"
  QORB_ENSURE_TEST=$mark as_user $spelling wine ping -n 600 127.0.0.1 </dev/null >/dev/null 2>&1 &
  program=$(marked_ping "QORB_ENSURE_TEST=$mark")
  [ -n "$program" ] || fail "the user's program did not start within 60 s ($spelling)"
  WINEPREFIX=$prefix "$tool" ensure </dev/null || fail "ensure exited $? ($spelling)"
  [ -f "$prefix/.qorb-ready" ] || fail "ensure did not make the prefix ready ($spelling)"
  alive "$program" || fail "ensure ended the user's program, started with the prefix named by '$spelling'"
  as_user $spelling wineserver -k </dev/null >/dev/null 2>&1
  as_user $spelling timeout 60 wineserver -w </dev/null >/dev/null 2>&1
  kill -9 $(marked) 2>/dev/null
  wait
  echo "$spelling: ensure made the prefix ready, and the user's program ran on"
done
