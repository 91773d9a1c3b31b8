#!/usr/bin/env bash
# wine-prefix.sh ensure [--own]|stop     (WINEPREFIX names the prefix)
# wine-prefix.sh remove [DIR]
# Owns a prefix outside the tests' runs (the build's, the port tests', one a user names): its
# making, stopping and removal, under the prefix's lock (qorb_lock: a file inside it).
# ensure: make the prefix once, with the just-in-time debugger off (a crash must fail). It
#         leaves nothing running that it started: on a ready prefix it starts nothing, and
#         a server it started to make one is stopped; a server that ran already (a user's
#         program in the prefix, under any spelling of its name) is left alone. With --own
#         (a place of the project's choosing), a prefix it creates gets the made-mark
#         .qorb-made (qorb_made): its absolute path and the folder's device and inode, so
#         that a copy or a move is not "made". One it only prepares, or at a place the user
#         chose (~/.wine made by register.sh, say), is not marked.
# stop:   end this prefix's Wine processes and wait for its wineserver.
# remove: stop the prefix DIR and remove it with its socket folder (kept outside it). DIR
#         must hold system.reg, user.reg, and dosdevices/ or drive_c/; HOME, "/", a folder
#         holding HOME or the current folder, a folder with a mount at or below it, a
#         symbolic link and a name with a line feed are refused, saying why; a ".." in DIR
#         is taken as the system takes it (qorb_path). Without DIR, the prefix WINEPREFIX
#         names, only where this project made it (a shell may export a user's own). Exit 1,
#         saying why, when it keeps the folder or could not remove all of it.
# stop and remove refuse a prefix whose lock another run holds, saying it is "in use".
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

usage() { echo "usage: wine-prefix.sh ensure [--own]|stop (WINEPREFIX names the prefix), wine-prefix.sh remove [DIR]" >&2; exit 2; }
fail() { echo "wine-prefix: $*" >&2; exit 1; }

# mount_at_or_below DIR: the first mount point that is DIR or lies below it, as the kernel
# lists them (/proc/self/mountinfo, its fifth field, where a blank, tab, line feed and
# backslash are written as the octal escapes \040 \011 \012 \134); status 1 for none.
mount_at_or_below() {
  local point
  while read -r _ _ _ _ point _; do
    printf -v point '%b' "${point//\\/\\0}"
    if [ "$point" = "$1" ] || [[ $point == "$1"/* ]]; then
      printf '%s\n' "$point"
      return 0
    fi
  done </proc/self/mountinfo
  return 1
}

# refusal DIR: why DIR may not be removed, if it may not.
refusal() {
  local dir=$1 real home mount cwd=$(pwd -P)
  if [ -L "$dir" ]; then echo "it is a symbolic link (name the folder it leads to)"; return; fi
  real=$(realpath -e -- "$dir") || { echo "it cannot be resolved"; return; }
  home=$(realpath -e -- "${HOME:-/}" 2>/dev/null) || home=/
  if [ "$real" = / ]; then echo 'it is "/"'
  elif [[ $home/ == "$real"/* ]]; then echo "it is or holds HOME ($home)"
  elif [[ $cwd/ == "$real"/* ]]; then echo "it holds the current folder ($cwd)"
  elif mount=$(mount_at_or_below "$real"); then echo "it is or holds a mount point ($mount)"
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
  if [ "$named" = no ] && ! qorb_made "$dir"; then
    fail "$dir was not made at this place by this project's tools, so it is kept; to remove it, name it: wine-prefix.sh remove DIR"
  fi
  qorb_lock 9 "$dir" -n || fail "$dir is kept: it is in use (another run holds its lock)"
  wine_remove_prefix "$dir" 9>&- || fail "could not remove all of $dir (see above); what is left of it stays"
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
      qorb_place "$WINEPREFIX" >"$WINEPREFIX/.qorb-made" || exit 1
    fi
    [ -d "$WINEPREFIX" ] && [ ! -L "$WINEPREFIX" ] || fail "$WINEPREFIX is not a folder"
    qorb_lock 9 "$WINEPREFIX" -w 600 || fail "$WINEPREFIX stayed busy"
    [ -f "$WINEPREFIX/.qorb-ready" ] && exit 0
    # A server that stays while the prefix is made: one that ends three seconds after each
    # program killed the next one on a busy machine. It starts (status 0) only where no
    # server of the prefix runs: the server finds its socket by the folder's device and
    # inode, whatever name its programs were given. Only a server started here is stopped.
    wineserver -p600 </dev/null >/dev/null 2>&1 9>&-
    started=$?
    # The debugger's two values in one Wine start, from a file in the prefix's own
    # temporary folder, whose Windows name is known without asking Wine.
    temp=$WINEPREFIX/drive_c/windows/temp debugger=qorb-debugger.$$.reg
    wineboot --init </dev/null >/dev/null 2>&1 9>&- && mkdir -p -- "$temp" &&
      printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]' \
        '"Debugger"=""' '"Auto"="0"' >"$temp/$debugger" &&
      wine reg import 'C:\windows\temp\'"$debugger" </dev/null >/dev/null 2>&1 9>&- &&
      touch "$WINEPREFIX/.qorb-ready"
    status=$?
    rm -f -- "$temp/$debugger"
    [ $started -ne 0 ] || wine_stop_prefix "$WINEPREFIX" 9>&-
    exit $status
    ;;
  stop)
    [ -d "$WINEPREFIX" ] || exit 0
    qorb_lock 9 "$WINEPREFIX" -n || fail "$WINEPREFIX is not stopped: it is in use (another run holds its lock)"
    wine_stop_prefix "$WINEPREFIX" 9>&-
    ;;
  remove)
    remove_prefix "$WINEPREFIX" no
    ;;
  *)
    usage ;;
esac
