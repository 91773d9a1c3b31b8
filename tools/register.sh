#!/usr/bin/env bash
# register.sh [-u] [DIST]: registers the COM servers of the driver's dist/ folder
# (build/windows/dist by default) in a Wine prefix, as a user on Windows runs
# regsvr32 on them: the build's own prefix (build/windows/wineprefix, made when
# missing) unless WINEPREFIX names another. -u unregisters them, in reverse order.
# Servers are registered with absolute Windows paths, so that each loads the DLLs
# beside it. Prints one line per server; on failure, regsvr32's exit code.
# DIST must hold the driver (QORBRTDSimulator.dll); an IVI component it does not hold is
# left out, saying so (a machine with the IVI shared components needs only the driver).
# The Configuration Server stand-in is left out, saying so, where another server holds
# the Configuration Server's class: that server stays registered and the driver finds
# its sessions there. A class key that cannot be read, and any other failure of the
# stand-in, is an error like any server's.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
unregister=no
if [ "${1:-}" = -u ]; then unregister=yes; shift; fi
dist=${1:-$root/build/windows/dist}
[ -d "$dist" ] || { echo "register: no folder $dist (build the windows flavour first)" >&2; exit 2; }
dist=$(cd "$dist" && pwd)
driver=QORBRTDSimulator.dll
if [ ! -f "$dist/$driver" ]; then
  echo "register: no $driver in $dist (build the windows flavour first, or name the folder that holds the driver)" >&2
  exit 2
fi

# The build's prefix is the project's to make; one the caller names is the user's own.
own=(); [ -n "${WINEPREFIX:-}" ] || own=(--own)
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix}
"$root/tools/wine-prefix.sh" ensure "${own[@]}" || { echo "register: cannot prepare $WINEPREFIX" >&2; exit 1; }
. "$root/tools/wine-env.sh"
. "$root/tools/wine-reg.sh"

# The IVI components first: the driver's type library refers to the IVI driver type
# library, and the driver finds its sessions in the Configuration Server.
servers=(IviDriverTypeLib.dll IviConfigServerStandIn.dll "$driver")
if [ $unregister = yes ]; then
  reversed=(); for ((i = ${#servers[@]} - 1; i >= 0; i--)); do reversed+=("${servers[i]}"); done
  servers=("${reversed[@]}")
  flags=(/s /u); verb=unregistered
else
  flags=(/s); verb=registered
fi

standin=IviConfigServerStandIn.dll
store_class='HKCR\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'

# Whether a path as the registry holds it (quotes and blanks around it allowed) is an
# absolute Windows path of this folder's stand-in, however it is spelled.
names_standin() {
  local path=$1 unix
  path=${path#"${path%%[![:blank:]]*}"}; path=${path%"${path##*[![:blank:]]}"}
  if [ "${#path}" -ge 2 ] && [ "${path:0:1}" = '"' ] && [ "${path: -1}" = '"' ]; then
    path=${path:1:${#path}-2}
    path=${path#"${path%%[![:blank:]]*}"}; path=${path%"${path##*[![:blank:]]}"}
  fi
  [[ $path =~ ^[A-Za-z]:[\\/] || $path =~ ^[\\/][\\/] ]] || return 1
  unix=$(winepath -u "$path" 2>/dev/null) && [ -n "$unix" ] && [ "$unix" -ef "$dist/$standin" ]
}

# Whether another server holds the store class, as the stand-in judges it
# (tools/store_class_holder.py reads the key): status 0 with the reason in $held_by, 1 when
# it is free or this folder's stand-in holds it, 2 with the reason in $held_by when the key
# cannot be read. A key that names a server holds it for that server, unless that is this
# folder's stand-in under any spelling; a key that names none is free only when it holds
# nothing but what the stand-in itself writes.
store_class_held() {
  local text verdict
  held_by=
  text=$(reg_export "$store_class")
  case $? in
    0) ;;
    3) return 1 ;;
    *) held_by="cannot read $store_class (reg export failed)"; return 2 ;;
  esac
  qorb_python_found
  if ! "$QORB_PYTHON" "$root/tools/store_class_holder.py" "$store_class" <<<"$text" >"$verdict_file"; then
    held_by="cannot read $store_class (its export is no .reg text of the key)"
    return 2
  fi
  mapfile -t -d '' verdict <"$verdict_file"
  case ${verdict[0]:-} in
    free) return 1 ;;
    inproc)
      names_standin "${verdict[1]}" && return 1
      held_by="the Configuration Server class is registered to ${verdict[1]}" ;;
    local) held_by="the Configuration Server class is registered to ${verdict[1]}" ;;
    entries) held_by="the Configuration Server class key holds another server's entries" ;;
    *) held_by="cannot read $store_class (no verdict on its export)"; return 2 ;;
  esac
  return 0
}

out=$(mktemp) && verdict_file=$(mktemp) || { echo "register: mktemp failed" >&2; exit 1; }
trap 'rm -f "$out" "$verdict_file"' EXIT
# The Windows names of the servers that DIST holds, asked of winepath at one start.
declare -A windows_name
present=()
paths=()  # not "${present[@]/#/$dist/}": bash puts the match in for each "&" of the folder's name
for name in "${servers[@]}"; do [ -f "$dist/$name" ] && present+=("$name") paths+=("$dist/$name"); done
mapfile -t names < <(winepath -w "${paths[@]}" 2>/dev/null </dev/null)
[ ${#names[@]} -eq ${#present[@]} ] || { echo "register: winepath failed for ${present[*]}" >&2; exit 1; }
for i in "${!present[@]}"; do windows_name[${present[i]}]=${names[i]}; done
status=0
for name in "${servers[@]}"; do
  if [ ! -f "$dist/$name" ]; then
    echo "skipping $name: no such file in $dist"
    continue
  fi
  path=${windows_name[$name]}
  # Another server's class is left alone both ways. The stand-in's unregistration then
  # changes nothing and succeeds: who held the class is read before it. Its registration
  # fails, and regsvr32 exits 5 as for any failure of DllRegisterServer (3 and 4 are a DLL
  # that does not load or lacks the entry point): the key then tells that refusal from a
  # failure of the stand-in's own.
  held=no
  if [ "$name" = "$standin" ] && [ $unregister = yes ]; then
    store_class_held
    case $? in
      0) held=yes ;;
      2) echo "register: $held_by: $name left as it is" >&2; status=1; continue ;;
    esac
  fi
  # Wine's helper processes inherit the first program's output: keep it off ours.
  # Wine's error channel too, shown when regsvr32 fails.
  WINEDEBUG=fixme-all wine regsvr32 "${flags[@]}" "$path" </dev/null >"$out" 2>&1
  rc=$?
  if [ "$name" = "$standin" ] && [ $unregister = no ] && [ $rc -eq 5 ]; then
    store_class_held
    case $? in
      0) held=yes ;;
      2) echo "register: $held_by" >&2 ;;
    esac
  fi
  if [ $held = yes ] && { [ $unregister = no ] || [ $rc -eq 0 ]; }; then
    echo "skipping $name: $held_by"
  elif [ $rc -eq 0 ]; then
    echo "$verb $path"
  else
    wine_output "$out" >&2
    echo "register: regsvr32 ${flags[*]} $path failed (exit $rc)" >&2
    status=1
    [ $unregister = yes ] || break
  fi
done
exit $status
