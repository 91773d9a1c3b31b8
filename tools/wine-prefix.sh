#!/usr/bin/env bash
# wine-prefix.sh ensure [--own]|stop     (WINEPREFIX names the prefix)
# wine-prefix.sh remove [DIR]
# Owns a prefix outside the tests' runs (the build's, the port tests', one a user names): its
# making, stopping and removal. Its lock is the prefix folder itself (qorb_lock).
# ensure: make the prefix once, with the just-in-time debugger off (a crash must fail). It
#         leaves nothing running: on a ready prefix it starts nothing, and a server it
#         started to make one is stopped. With --own (a place of the project's choosing), a
#         prefix it creates gets the made-mark .qorb-made: its absolute path and the folder's
#         device and inode, so that a copy or a move is not "made". One it only prepares, or
#         at a place the user chose (~/.wine made by register.sh, say), is not marked.
# stop:   end this prefix's Wine processes and wait for its wineserver.
# remove: stop the prefix DIR and remove it with its socket folder (kept outside it). DIR
#         must hold system.reg, user.reg, and dosdevices/ or drive_c/; HOME, "/", a folder
#         holding HOME or the current folder, a mount point, a symbolic link and a name with a
#         line feed are refused, saying why. Without DIR, the prefix WINEPREFIX names, only
#         where this project made it (a shell may export a user's own). Exit 1, saying why,
#         when it keeps the folder or could not remove all of it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

usage() { echo "usage: wine-prefix.sh ensure [--own]|stop (WINEPREFIX names the prefix), wine-prefix.sh remove [DIR]" >&2; exit 2; }
fail() { echo "wine-prefix: $*" >&2; exit 1; }

# The place a prefix stands for in its made-mark: its absolute path, its device and inode.
place_of() { printf '%s\n%s\n' "$1" "$(stat -c '%d %i' -- "$1")"; }

# made_here DIR: DIR holds a made-mark written for this very folder at this path.
made_here() { [ "$(cat -- "$1/.qorb-made" 2>/dev/null)" = "$(place_of "$1")" ]; }

# refusal DIR: why DIR may not be removed, if it may not.
refusal() {
  local dir=$1 real home cwd=$(pwd -P)
  if [ -L "$dir" ]; then echo "it is a symbolic link (name the folder it leads to)"; return; fi
  real=$(realpath -e -- "$dir") || { echo "it cannot be resolved"; return; }
  home=$(realpath -e -- "${HOME:-/}" 2>/dev/null) || home=/
  if [ "$real" = / ]; then echo 'it is "/"'
  elif [[ $home/ == "$real"/* ]]; then echo "it is or holds HOME ($home)"
  elif [[ $cwd/ == "$real"/* ]]; then echo "it holds the current folder ($cwd)"
  elif mountpoint -q -- "$real"; then echo "it is a mount point"
  elif ! [ -f "$dir/system.reg" ] || ! [ -f "$dir/user.reg" ] ||
       ! { [ -d "$dir/dosdevices" ] || [ -d "$dir/drive_c" ]; }; then
    echo "it is not a Wine prefix (a prefix holds system.reg, user.reg, and dosdevices/ or drive_c/)"
  fi
}

# remove_prefix DIR NAMED: DIR removed where it is a Wine prefix that the user named (yes)
# or that this project made at this very place.
remove_prefix() {
  local dir=$1 named=$2 why
  [ -e "$dir" ] || [ -L "$dir" ] || return 0
  why=$(refusal "$dir")
  [ -z "$why" ] || fail "$dir is kept: $why"
  if [ "$named" = no ] && ! made_here "$dir"; then
    fail "$dir was not made at this place by this project's tools, so it is kept; to remove it, name it: wine-prefix.sh remove DIR"
  fi
  wine_remove_prefix "$dir" || fail "could not remove all of $dir (see above); what is left of it stays"
}

if [ "${1:-}" = remove ] && [ $# -eq 2 ]; then
  qorb_path dir "$2" || exit 1
  remove_prefix "$dir" yes
  exit 0
fi
own=no
if [ "${1:-}" = ensure ] && [ "${2:-}" = --own ] && [ $# -eq 2 ]; then own=yes; set -- ensure; fi
[ $# -eq 1 ] || usage
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
qorb_path WINEPREFIX "$WINEPREFIX" || exit 1
export WINEPREFIX

case "${1:-}" in
  ensure)
    [ -f "$WINEPREFIX/.qorb-ready" ] && exit 0
    mkdir -p -- "$(dirname "$WINEPREFIX")" || exit 1
    # Marked before Wine writes anything, so that a run killed half-way leaves it marked.
    if mkdir -- "$WINEPREFIX" 2>/dev/null && [ $own = yes ]; then
      place_of "$WINEPREFIX" >"$WINEPREFIX/.qorb-made" || exit 1
    fi
    [ -d "$WINEPREFIX" ] && [ ! -L "$WINEPREFIX" ] || fail "$WINEPREFIX is not a folder"
    qorb_lock 9 "$WINEPREFIX" -w 600 || fail "$WINEPREFIX stayed busy"
    [ -f "$WINEPREFIX/.qorb-ready" ] && exit 0
    # A server that stays while the prefix is made: one that ends three seconds after each
    # program killed the next one on a busy machine. Stopped once made, where none ran before.
    running=$(wine_prefix_processes "$WINEPREFIX")
    wineserver -p600 </dev/null >/dev/null 2>&1 9>&-
    wineboot --init </dev/null >/dev/null 2>&1 9>&- &&
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /d "" /f </dev/null >/dev/null 2>&1 9>&- &&
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Auto /d 0 /f </dev/null >/dev/null 2>&1 9>&- &&
      touch "$WINEPREFIX/.qorb-ready"
    status=$?
    [ -n "$running" ] || wine_stop_prefix "$WINEPREFIX" 9>&-
    exit $status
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
