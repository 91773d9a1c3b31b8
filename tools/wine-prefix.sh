#!/usr/bin/env bash
# wine-prefix.sh ensure|stop|remove   (WINEPREFIX names the prefix)
# ensure: create the prefix once (serialised between parallel runs) and keep a wineserver
#         for it that outlives each program by a minute; a crash must end the program
#         with a failure status, so the just-in-time debugger is switched off.
# stop:   stop this prefix's wineserver only.
# remove: stop it and remove the prefix with its server's socket folder, which lives
#         outside it.
set -u
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
case $WINEPREFIX in /*) ;; *) export WINEPREFIX=$PWD/$WINEPREFIX ;; esac  # Wine takes no other
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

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
    wineserver -p600 </dev/null >/dev/null 2>&1 9>&-
    wineboot --init </dev/null >/dev/null 2>&1 9>&- || exit 1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /d "" /f </dev/null >/dev/null 2>&1 9>&- || exit 1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Auto /d 0 /f </dev/null >/dev/null 2>&1 9>&- || exit 1
    touch "$WINEPREFIX/.qorb-ready"
    ;;
  stop)
    [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1
    exit 0
    ;;
  remove)
    [ -d "$WINEPREFIX" ] || exit 0
    wine_remove_prefix "$WINEPREFIX"
    rm -f "$WINEPREFIX.lock"
    ;;
  *)
    echo "usage: wine-prefix.sh ensure|stop|remove" >&2; exit 2 ;;
esac
