#!/usr/bin/env bash
# wine-program.sh PROGRAM [ARG...]: one Windows program under Wine in the prefix WINEPREFIX
# names, exiting with its status; on failure it says how the program ended and how far it got
# (tools/supervisor.py --wine). Programs of this tree say when their own code starts.
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
[ $# -ge 1 ] || { echo "usage: wine-program.sh PROGRAM [ARG...]" >&2; exit 2; }
. "$here/wine-env.sh"
export WINEDEBUG=fixme-all
exec "$here/supervisor.py" --wine "$wine_norandom" "$wine_start_attempts" "$@"
