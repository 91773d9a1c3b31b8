#!/usr/bin/env bash
# register.sh [-u] [DIST]: registers the COM servers of the driver's dist/ folder
# (build/windows/dist by default) in a Wine prefix, as a user on Windows runs
# regsvr32 on them: the build's own prefix (build/windows/wineprefix, made when
# missing) unless WINEPREFIX names another. -u unregisters them, in reverse order.
# Servers are registered with absolute Windows paths, so that each loads the DLLs
# beside it. Prints one line per server; on failure, regsvr32's exit code.
# The Configuration Server stand-in is left out, saying so, where another server holds
# the Configuration Server's class: that server stays registered and the driver finds
# its sessions there. Any other failure of the stand-in is an error like any server's.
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
. "$root/tools/wine-reg.sh"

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

# The store class's key, one line for each thing the stand-in weighs: "inproc KIND TEXT"
# and "local KIND TEXT" for the default values of InprocServer32 and LocalServer32 (KIND
# sz, expand or other; an expandable string as its UTF-16 bytes in hex), and "extra" for
# anything a key that names no server may not hold (more than its description, and an
# InprocServer32 with a path and a threading model). Fields are separated by tabs.
store_class_entries() {
  reg_export "$store_class" | awk -v root="[$store_class]" '
    function unquoted(s,   out, i, c) {
      s = substr(s, 2, length(s) - 2)
      for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\\") { i++; c = substr(s, i, 1) }
        out = out c
      }
      return out
    }
    function entry(name, data,   kind) {
      if (data ~ /^"/) { kind = "sz"; data = unquoted(data) }
      else if (data ~ /^hex\(2\):/) { kind = "expand"; data = substr(data, 8); gsub(/[^0-9A-Fa-f]/, "", data) }
      else { kind = "other"; data = "" }
      if (section == "" && name == "@") return
      if (section == "\\inprocserver32" && name == "threadingmodel") return
      if (section == "\\inprocserver32" && name == "@") { print "inproc\t" kind "\t" data; return }
      if (section == "\\localserver32" && name == "@") print "local\t" kind "\t" data
      print "extra"
    }
    BEGIN { root = tolower(root); sub(/^\[hkcr\\/, "[hkey_classes_root\\", root); sub(/\]$/, "", root) }
    pending != "" {
      line = $0; sub(/^ +/, "", line)
      if (line ~ /\\$/) { pending = pending substr(line, 1, length(line) - 1); next }
      entry(pending_name, pending line); pending = ""; next
    }
    /^\[/ {
      key = tolower(substr($0, 1, length($0) - 1))
      if (key == root) section = ""
      else if (index(key, root "\\") == 1) { section = substr(key, length(root) + 1); if (section != "\\inprocserver32") print "extra" }
      else section = "?"
      next
    }
    /^@=/ { name = "@"; data = substr($0, 3) }
    /^"/ { if (!match($0, /^"([^"\\]|\\.)*"=/)) next; name = tolower(substr($0, 2, RLENGTH - 3)); data = substr($0, RLENGTH + 1) }
    /^@=|^"/ {
      if (data ~ /^hex/ && data ~ /\\$/) { pending_name = name; pending = substr(data, 1, length(data) - 1); next }
      entry(name, data)
    }'
}

# An expandable string from its UTF-16 bytes in hex.
from_utf16_hex() {
  printf '%b' "$(sed 's/\([0-9A-Fa-f][0-9A-Fa-f]\)/\\x\1/g' <<<"$1")" | iconv -f UTF-16LE -t UTF-8 | tr -d '\0'
}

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

# Whether another server holds the store class, as the stand-in judges it; the reason in
# $held_by. A key that names a server holds it for that server, unless that is this
# folder's stand-in under any spelling; a key that names none is free only when it holds
# nothing but what the stand-in itself writes.
store_class_held() {
  local entries kind text inproc='' local_server='' extra=no
  held_by=
  if ! entries=$(store_class_entries); then
    wine reg query "$store_class" </dev/null >/dev/null 2>&1 || return 1
    held_by="the Configuration Server class key cannot be read"
    return 0
  fi
  while IFS=$'\t' read -r what kind text; do
    [ "$kind" = expand ] && text=$(from_utf16_hex "$text")
    case $what in
      inproc)
        if [ "$kind" = other ]; then held_by="the Configuration Server class key holds another server's entries"; return 0; fi
        inproc=$text ;;
      local) [ "$kind" = other ] || local_server=$text ;;
      extra) extra=yes ;;
    esac
  done <<<"$entries"
  if [[ $inproc = *[![:blank:]]* ]]; then
    names_standin "$inproc" && return 1
    held_by="the Configuration Server class is registered to $inproc"
    return 0
  fi
  [ $extra = yes ] || return 1
  if [[ $local_server = *[![:blank:]]* ]]; then
    held_by="the Configuration Server class is registered to $local_server"
  else
    held_by="the Configuration Server class key holds another server's entries"
  fi
  return 0
}

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
for name in "${servers[@]}"; do
  [ -f "$dist/$name" ] || continue
  path=$(winepath -w "$dist/$name" 2>/dev/null) || { echo "register: winepath failed for $name" >&2; exit 1; }
  # Another server's class is left alone both ways. The stand-in's unregistration then
  # changes nothing and succeeds: who held the class is read before it. Its registration
  # fails, and regsvr32 exits 5 as for any failure of DllRegisterServer (3 and 4 are a DLL
  # that does not load or lacks the entry point): the key then tells that refusal from a
  # failure of the stand-in's own.
  held=no
  if [ "$name" = "$standin" ] && [ $unregister = yes ] && store_class_held; then held=yes; fi
  # Wine's helper processes inherit the first program's output: keep it off ours.
  # Wine's error channel too, shown when regsvr32 fails.
  WINEDEBUG=fixme-all wine regsvr32 "${flags[@]}" "$path" </dev/null >"$out" 2>&1
  rc=$?
  if [ "$name" = "$standin" ] && [ $unregister = no ] && [ $rc -eq 5 ] && store_class_held; then held=yes; fi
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
