#!/usr/bin/env bash
# wine-prefix.sh ensure [--own]|stop     (WINEPREFIX names the prefix)
# wine-prefix.sh remove [DIR]
# ensure: create the prefix once (serialised between parallel runs) and keep a wineserver
#         for it that outlives each program by a minute; a crash must end the program
#         with a failure status, so the just-in-time debugger is switched off. With --own
#         (a prefix at a place of the project's choosing, not the user's), a prefix it
#         creates is marked as made by this project (.qorb-made); one it only prepares, or
#         one at a place the user chose (~/.wine created by register.sh, say), is not.
# stop:   end this prefix's Wine processes and wait for its wineserver.
# remove: stop the prefix DIR and remove it with its server's socket folder, which lives
#         outside it. Without DIR, the prefix WINEPREFIX names, and only one this project
#         made: a variable a shell exported may name a user's own prefix.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

usage() { echo "usage: wine-prefix.sh ensure [--own]|stop (WINEPREFIX names the prefix), wine-prefix.sh remove [DIR]" >&2; exit 2; }
fail() { echo "wine-prefix: $*" >&2; exit 1; }

# absolute DIR: DIR from the current folder, without a trailing slash (Wine takes no other).
absolute() {
  local dir=$1
  case $dir in /*) ;; *) dir=$PWD/$dir ;; esac
  while [ "${#dir}" -gt 1 ] && [ "${dir%/}" != "$dir" ]; do dir=${dir%/}; done
  printf '%s\n' "$dir"
}

# remove_prefix DIR NAMED: DIR removed where it is a Wine prefix that the user named (yes)
# or that this project made.
remove_prefix() {
  local dir=$1 named=$2
  [ -d "$dir" ] || return 0
  if [ "$named" = no ] && [ ! -f "$dir/.qorb-made" ]; then
    fail "$dir was not made by this project's tools, so it is kept; to remove it, name it: wine-prefix.sh remove DIR"
  fi
  if [ ! -f "$dir/system.reg" ] && [ ! -d "$dir/dosdevices" ] && [ ! -f "$dir/.qorb-made" ]; then
    fail "$dir is not a Wine prefix (no system.reg, no dosdevices), so it is kept"
  fi
  wine_remove_prefix "$dir"
  rm -f "$dir.lock"
}

if [ "${1:-}" = remove ] && [ $# -eq 2 ]; then
  [ -n "$2" ] || usage
  remove_prefix "$(absolute "$2")" yes
  exit 0
fi
own=no
if [ "${1:-}" = ensure ] && [ "${2:-}" = --own ] && [ $# -eq 2 ]; then own=yes; set -- ensure; fi
[ $# -eq 1 ] || usage
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
export WINEPREFIX
WINEPREFIX=$(absolute "$WINEPREFIX")

case "${1:-}" in
  ensure)
    if [ -f "$WINEPREFIX/.qorb-ready" ]; then
      # A server that outlives each program by a minute, where none runs yet: a script's next
      # Wine program then finds it, rather than one that is shutting down.
      wineserver -p60 </dev/null >/dev/null 2>&1
      exit 0
    fi
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock -w 600 9 || exit 1
    [ -f "$WINEPREFIX/.qorb-ready" ] && exit 0
    # Marked before Wine writes anything, so that a run killed half-way leaves it marked.
    if [ ! -e "$WINEPREFIX" ]; then
      mkdir "$WINEPREFIX" || exit 1
      [ $own = no ] || touch "$WINEPREFIX/.qorb-made" || exit 1
    fi
    wineserver -p600 </dev/null >/dev/null 2>&1 9>&-
    wineboot --init </dev/null >/dev/null 2>&1 9>&- || exit 1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /d "" /f </dev/null >/dev/null 2>&1 9>&- || exit 1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Auto /d 0 /f </dev/null >/dev/null 2>&1 9>&- || exit 1
    touch "$WINEPREFIX/.qorb-ready"
    ;;
  stop)
    wine_stop_prefix "$WINEPREFIX"
    ;;
  remove)
    remove_prefix "$WINEPREFIX" no
    ;;
  *)
    usage ;;
esac
