#!/usr/bin/env bash
# prefix_ensure_test.sh TOOL SCRATCH, in a test run (WINEPREFIX names its prefix):
# `wine-prefix.sh ensure` makes a prefix ready beside a user's Wine program that runs in it
# under another spelling of its name (a trailing slash, a symbolic link, WINEPREFIX unset so
# that HOME/.wine names it), and leaves that program running: it stops only a server it
# started. Each spelling has a prefix of its own, a linked copy of the run's that is not
# ready, in a HOME of its own; the three go side by side, each with its own mark.
set -u
[ $# -eq 2 ] || { echo "usage: prefix_ensure_test.sh TOOL SCRATCH" >&2; exit 2; }
tool=$1 scratch=$2
: "${WINEPREFIX:?WINEPREFIX must name the prefix of a test run}"
. "$(dirname "$tool")/wine-env.sh"
. "$(dirname "$0")/marked_programs.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

spellings=(slash link unset)
rm -rf -- "$scratch" && mkdir -p -- "$scratch" && scratch=$(cd "$scratch" && pwd -P) ||
  fail "cannot make $scratch"
mark="$$.$RANDOM"
# The processes started with this test's mark for SPELLING in their environment: the
# user's programs of that case.
marked() { marked_by "QORB_ENSURE_TEST=$mark.$1"; }
cleanup() {
  local spelling
  for spelling in "${spellings[@]}"; do
    kill -9 $(marked "$spelling") 2>/dev/null
    wine_remove_prefix "$scratch/$spelling/.wine"
  done
  rm -rf -- "$scratch"
}
trap cleanup EXIT

alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# as_user SPELLING COMMAND...: COMMAND with SPELLING's prefix named as the user named it.
as_user() {
  local home=$scratch/$1
  case $1 in
    slash) WINEPREFIX=$home/.wine/ "${@:2}" ;;
    link) WINEPREFIX=$home/link "${@:2}" ;;
    unset) (unset WINEPREFIX; HOME=$home "${@:2}") ;;
  esac
}

# play SPELLING: the user's program runs in SPELLING's prefix, named so; ensure, given the
# prefix's plain name, makes it ready and leaves the program running.
play() {
  local spelling=$1 prefix=$scratch/$1/.wine program
  QORB_ENSURE_TEST=$mark.$spelling as_user "$spelling" wine ping -n 600 127.0.0.1 </dev/null >/dev/null 2>&1 &
  program=$(marked_ping "QORB_ENSURE_TEST=$mark.$spelling")
  [ -n "$program" ] || fail "the user's program did not start within 60 s ($spelling)"
  WINEPREFIX=$prefix "$tool" ensure </dev/null || fail "ensure exited $? ($spelling)"
  [ -f "$prefix/.qorb-ready" ] || fail "ensure did not make the prefix ready ($spelling)"
  alive "$program" || fail "ensure ended the user's program, started with the prefix named by '$spelling'"
  as_user "$spelling" wineserver -k </dev/null >/dev/null 2>&1
  as_user "$spelling" timeout --foreground 60 wineserver -w </dev/null >/dev/null 2>&1
  kill -9 $(marked "$spelling") 2>/dev/null
  wait
  echo "$spelling: ensure made the prefix ready, and the user's program ran on"
}

# Each prefix has its own lock and socket folder, not links to the run's, and is not ready.
for spelling in "${spellings[@]}"; do
  prefix=$scratch/$spelling/.wine
  mkdir -p -- "$scratch/$spelling" && cp -al -- "$WINEPREFIX" "$prefix" &&
    rm -f -- "$prefix/.qorb-lock" "$prefix/wineserver" "$prefix/.qorb-ready" ||
    fail "cannot copy the run's prefix ($spelling)"
done
ln -s "$scratch/link/.wine" "$scratch/link/link" || fail "cannot make a link"

pids=()
for spelling in "${spellings[@]}"; do
  play "$spelling" >"$scratch/$spelling.log" 2>&1 </dev/null &
  pids+=($!)
done
status=0
for i in "${!spellings[@]}"; do
  wait "${pids[i]}" || status=1
  cat "$scratch/${spellings[i]}.log"
done
exit $status
