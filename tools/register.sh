#!/usr/bin/env bash
# register.sh [-u] [DIST]: registers the COM servers of the driver's dist/ folder
# (build/windows/dist by default) in a Wine prefix, as a user on Windows runs
# regsvr32 on them: the build's own prefix (build/windows/wineprefix, made when
# missing) unless WINEPREFIX names another. -u unregisters them, in reverse order.
# Servers are registered with absolute Windows paths, so that each loads the DLLs
# beside it. Prints one line per server; on failure, regsvr32's exit code.
# The Configuration Server stand-in is left out, saying so, where another server holds
# the Configuration Server's class: that server stays registered and the driver finds
# its sessions there.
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

standin=IviConfigServerStandIn.dll
store_class='HKCR\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'

# The server path registered for the store class (in-process, else local), or nothing.
store_server() {
  local key value
  for key in InprocServer32 LocalServer32; do
    value=$(wine reg query "$store_class\\$key" /ve </dev/null 2>/dev/null | tr -d '\r' |
            sed -n 's/^    [^ ]*    REG_\(EXPAND_\)\{0,1\}SZ    //p' | head -n 1)
    value=${value#\"}; value=${value%\"}
    [ -n "$value" ] && { printf '%s\n' "$value"; return; }
  done
}

# Whether another server than this folder's stand-in holds the store class; the reason
# in $held_by. The same file under another spelling (case, short names) is the stand-in.
store_class_held() {
  local registered unix
  registered=$(store_server)
  if [ -n "$registered" ]; then
    unix=$(winepath -u "$registered" 2>/dev/null)
    [ -n "$unix" ] && [ "$unix" -ef "$dist/$standin" ] && return 1
    held_by="the Configuration Server class is registered to $registered"
    return 0
  fi
  return 1
}

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
for name in "${servers[@]}"; do
  [ -f "$dist/$name" ] || continue
  path=$(winepath -w "$dist/$name" 2>/dev/null) || { echo "register: winepath failed for $name" >&2; exit 1; }
  if [ "$name" = $standin ] && store_class_held; then
    echo "skipping $name: $held_by"
    continue
  fi
  # Wine's helper processes inherit the first program's output: keep it off ours.
  wine regsvr32 "${flags[@]}" "$path" </dev/null >"$out" 2>&1
  rc=$?
  if [ $rc -eq 0 ]; then
    echo "$verb $path"
  elif [ "$name" = $standin ] && wine reg query "$store_class" </dev/null >/dev/null 2>&1; then
    # The stand-in refuses a class key that holds another server's entries but no path.
    echo "skipping $name: the Configuration Server class key holds another server's entries"
  else
    cat "$out" >&2
    echo "register: regsvr32 ${flags[*]} $path failed (exit $rc)" >&2
    status=1
    [ $unregister = yes ] || break
  fi
done
exit $status
