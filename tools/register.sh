#!/usr/bin/env bash
# register.sh [-u] [DIST]: registers the COM servers of the driver's dist/ folder
# (build/windows/dist by default) in a Wine prefix, as a user on Windows runs
# regsvr32 on them: the build's own prefix (build/windows/wineprefix, made when
# missing) unless WINEPREFIX names another. -u unregisters them, in reverse order.
# Servers are registered with absolute Windows paths, so that each loads the DLLs
# beside it. Prints one line per server; on failure, regsvr32's exit code.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
unregister=no
if [ "${1:-}" = -u ]; then unregister=yes; shift; fi
dist=${1:-$root/build/windows/dist}
[ -d "$dist" ] || { echo "register: no folder $dist (build the windows flavour first)" >&2; exit 2; }
dist=$(cd "$dist" && pwd)

export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix}
"$root/tools/wine-prefix.sh" ensure || { echo "register: cannot prepare $WINEPREFIX" >&2; exit 1; }
. "$root/tools/wine-env.sh"

# The IVI components first: the driver's type library refers to the IVI driver type
# library, and the driver finds its sessions in the Configuration Server.
servers=(IviDriverTypeLib.dll IviConfigServerStandIn.dll QORBRTDSimulator.dll)
if [ $unregister = yes ]; then
  reversed=(); for ((i = ${#servers[@]} - 1; i >= 0; i--)); do reversed+=("${servers[i]}"); done
  servers=("${reversed[@]}")
  flags=(/s /u); verb=unregistered
else
  flags=(/s); verb=registered
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
for name in "${servers[@]}"; do
  [ -f "$dist/$name" ] || continue
  path=$(winepath -w "$dist/$name" 2>/dev/null) || { echo "register: winepath failed for $name" >&2; exit 1; }
  # Wine's helper processes inherit the first program's output: keep it off ours.
  if wine regsvr32 "${flags[@]}" "$path" </dev/null >"$out" 2>&1; then
    echo "$verb $path"
  else
    rc=$?
    cat "$out" >&2
    echo "register: regsvr32 ${flags[*]} $path failed (exit $rc)" >&2
    status=1
    [ $unregister = yes ] || break
  fi
done
exit $status
