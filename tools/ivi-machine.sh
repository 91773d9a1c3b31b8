#!/usr/bin/env bash
# ivi-machine.sh [--store FILE] [DIST]   lays out a Wine prefix as a machine with the IVI Shared
#                                        Components, this project's stand-ins in their place
# ivi-machine.sh --remove                takes back exactly what the layout added
#
# The prefix is the build's own (build/windows/wineprefix, made when missing) unless
# WINEPREFIX names another. The layout, as the Shared Components' own installer leaves a
# machine:
#   C:\Program Files\IVI Foundation\IVI\  Bin, Include, Lib_x64\msc, Components, Drivers;
#       Bin holds IviConfigServerStandIn.dll, IviCShared_64.dll and IviDriverTypeLib.dll from
#       DIST (build/windows/dist by default), the two COM servers among them registered;
#       Include holds visatype.h and ivi.h; Bin is appended to the system Path
#   C:\ProgramData\IVI Foundation\IVI\    the data folder, with IviConfigServerStandIn.store,
#       the master store (FILE, or tools/ivi-machine.store: other drivers' and a user's entries)
#   HKLM\SOFTWARE\IVI  IviStandardRootDir, IviDataDir; HKLM\SOFTWARE\IVI\CONFIGURATIONSERVER
#       MasterStore (<IviDataDir>IviConfigurationStore.xml), the same in the 32-bit view
#       (SOFTWARE\Wow6432Node); HKLM\SOFTWARE\IviConfigServerStandIn MasterLocation, the store.
# What it adds is written to PREFIX/.qorb-ivi-machine before it is added, so that --remove,
# and a layout that fails half-way, take back that and nothing else. A prefix laid out already
# is brought up to date: a folder of the layout that is gone is made again, stand-ins and
# headers that DIST holds in another version are copied again and registered again; the store
# stays as the installs left it.
#
# It refuses (status 3), changing nothing: the build's prefix where this project did not make
# it (a prefix of the user's is used only when WINEPREFIX names it); a prefix where
# HKLM\SOFTWARE\IVI (or its 32-bit view) exists, a Configuration Server or an IVI driver type
# library is registered, HKLM\SOFTWARE\IviConfigServerStandIn is set, or the IVI root or data
# folder exists: that is a machine with Shared Components of its own, or with the stand-ins
# registered by hand (tools/register.sh -u takes those away). --remove refuses while the IVI
# folders hold anything the layout did not add, such as an installed driver (msiexec /x first).
# Status: 0 done, 1 failed (said why; a failed layout is taken back), 2 usage, 3 refused.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: ivi-machine.sh [--store FILE] [DIST] | ivi-machine.sh --remove (WINEPREFIX names the prefix; the build's by default)" >&2
  exit 2
}
fail() { echo "ivi-machine: $*" >&2; exit 1; }
refuse() { echo "ivi-machine: $*" >&2; exit 3; }

remove=no store= dist=
while [ $# -gt 0 ]; do
  case $1 in
    --remove) remove=yes ;;
    --store) [ $# -ge 2 ] && [ -n "$2" ] || usage; store=$2; shift ;;
    -*) usage ;;
    *) [ -z "$dist" ] && [ -n "$1" ] || usage; dist=$1 ;;
  esac
  shift
done
[ $remove = no ] || { [ -z "$store" ] && [ -z "$dist" ]; } || usage

. "$root/tools/wine-env.sh"
. "$root/tools/wine-reg.sh"
qorb_python_found
named=no
[ -n "${WINEPREFIX:-}" ] && named=yes
qorb_path WINEPREFIX "${WINEPREFIX:-$root/build/windows/wineprefix}" || exit 1
export WINEPREFIX

manifest=$WINEPREFIX/.qorb-ivi-machine
root_rel='drive_c/Program Files/IVI Foundation/IVI'
data_rel='drive_c/ProgramData/IVI Foundation/IVI'
root_win='C:\Program Files\IVI Foundation\IVI\'
data_win='C:\ProgramData\IVI Foundation\IVI\'
bin_win=${root_win}Bin
store_name=IviConfigServerStandIn.store
ivi_key='HKLM\SOFTWARE\IVI'
ivi32_key='HKLM\SOFTWARE\Wow6432Node\IVI'
standin_key='HKLM\SOFTWARE\IviConfigServerStandIn'
env_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
store_class='HKCR\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'
driver_typelib='HKCR\TypeLib\{47ED5120-A398-11D4-BA58-000064657374}'
# The IVI driver type library first: the Configuration Server's library may refer to it.
servers=(IviDriverTypeLib.dll IviConfigServerStandIn.dll)
bin_files=(IviConfigServerStandIn.dll IviCShared_64.dll IviDriverTypeLib.dll)
headers=(visatype.h ivi.h)
folders=("drive_c/Program Files/IVI Foundation" "$root_rel" "$root_rel/Bin" "$root_rel/Include"
         "$root_rel/Lib_x64" "$root_rel/Lib_x64/msc" "$root_rel/Components" "$root_rel/Drivers"
         "drive_c/ProgramData/IVI Foundation" "$data_rel")

# Scratch files for reg go to the prefix's own temporary folder, whose Windows name is known
# without asking Wine: SCRATCH.reg to import, SCRATCH.cmd (a batch), SCRATCH.log (what its
# commands said), SCRATCH.export (a key exported); each is removed after use.
scratch_rel=drive_c/windows/temp
scratch_win='C:\windows\temp'
scratch=qorb-ivi-machine.$$
out=$(mktemp) || fail "mktemp failed"
trap 'rm -f "$out" "$out.ops" "$WINEPREFIX/$scratch_rel/$scratch".{reg,cmd,log,export}' EXIT

win_of() { local p=${1//\//\\}; printf 'C:%s\n' "${p#drive_c}"; }

# reg_batch COMMAND...: each COMMAND (a line for cmd: a reg query, import, export) run in
# turn by one cmd, at one Wine start (a start a command cost seconds on a busy machine); the
# status of each in the array batch_status, what they said in SCRATCH.log. Status 1, with
# what Wine said, where cmd did not report a status for each: a registry that cannot be
# read is never taken for one without the keys asked for.
reg_batch() {
  local line status dir=$WINEPREFIX/$scratch_rel
  rm -f "$dir/$scratch.log"
  {
    printf '@echo off\r\n'
    for line in "$@"; do printf '%s >>"%s" 2>&1\r\necho %%errorlevel%%\r\n' "$line" "$scratch_win\\$scratch.log"; done
  } >"$dir/$scratch.cmd" || return 1
  mapfile -t batch_status < <(wine cmd /c "$scratch_win\\$scratch.cmd" </dev/null 2>"$out" | tr -d '\r')
  rm -f "$dir/$scratch.cmd"
  for status in "${batch_status[@]}"; do [[ $status =~ ^[0-9]+$ ]] || batch_status=(); done
  [ ${#batch_status[@]} -eq $# ] && return 0
  wine_output "$out" >&2
  echo "ivi-machine: Wine did not run reg in $WINEPREFIX" >&2
  return 1
}

# batch_said: what the commands of the last batch said, on standard error.
batch_said() { tr -d '\r' <"$WINEPREFIX/$scratch_rel/$scratch.log" >&2 2>/dev/null; }

# import_then COMMAND...: the operations on standard input (tools/ivi_machine_reg.py regfile)
# imported, then each COMMAND run, in one batch (reg_batch), whose statuses stay in
# batch_status: the import's first. Status 1 where the import failed.
import_then() {
  "$QORB_PYTHON" "$root/tools/ivi_machine_reg.py" regfile "$WINEPREFIX/$scratch_rel/$scratch.reg" ||
    return 1
  reg_batch "reg import \"$scratch_win\\$scratch.reg\"" "$@"
  local rc=$?
  rm -f "$WINEPREFIX/$scratch_rel/$scratch.reg"
  [ $rc -eq 0 ] || return 1
  [ "${batch_status[0]}" -eq 0 ] || { batch_said; echo "ivi-machine: reg import failed" >&2; return 1; }
}

# export_of KEY: the reg command of a batch that exports KEY to SCRATCH.export; exported: the
# export, as tools/wine-reg.sh's reg_export gives it.
export_of() { printf 'reg export "%s" "%s" /y' "$1" "$scratch_win\\$scratch.export"; }
exported() {
  local file=$WINEPREFIX/$scratch_rel/$scratch.export
  iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
  local rc=${PIPESTATUS[0]}
  rm -f "$file"
  return "$rc"
}

# path_value [EXPORT]: the system Path's type and text, on two lines, from the export of its
# key (exported here when none is given).
path_value() {
  local text=${1-}
  [ $# -gt 0 ] || text=$(reg_export "$env_key") || return 1
  "$QORB_PYTHON" "$root/tools/ivi_machine_reg.py" value PATH <<<"$text"
}

# regsvr32 FLAG... FILE: a server of Bin (un)registered by its Windows path.
regsvr32() {
  local file=${*: -1} rc
  WINEDEBUG=fixme-all wine regsvr32 /s "${@:1:$#-1}" "$bin_win\\$file" </dev/null >"$out" 2>&1
  rc=$?
  [ $rc -eq 0 ] && return 0
  wine_output "$out" >&2
  echo "ivi-machine: regsvr32 /s ${*:1:$#-1} $bin_win\\$file failed (exit $rc)" >&2
  return 1
}

record() { printf '%s\t%s\n' "$1" "$2" >>"$manifest" || fail "cannot write $manifest"; }

# The manifest read into the arrays m_dirs, m_files, m_keys, m_path, m_servers (a registration
# begun), m_registered (one that succeeded); an entry this
# tool never writes is refused, so that a changed manifest cannot point --remove elsewhere.
read_manifest() {
  local kind value
  m_dirs=() m_files=() m_keys=() m_path=() m_servers=() m_registered=() m_complete=no
  while IFS=$'\t' read -r kind value; do
    case $kind in
      '#'*|'') continue ;;
      complete) m_complete=yes; continue ;;
    esac
    case $kind:$value in
      dir:*) printf '%s\n' "${folders[@]}" | grep -qxF -- "$value" || bad_entry "$kind" "$value"
             m_dirs+=("$value") ;;
      file:"$root_rel/Bin/"*|file:"$root_rel/Include/"*|file:"$data_rel/$store_name")
        local name=${value##*/}
        [[ " ${bin_files[*]} ${headers[*]} $store_name " == *" $name "* ]] &&
          [ "${value%/*}/$name" = "$value" ] || bad_entry "$kind" "$value"
        m_files+=("$value") ;;
      key:"$ivi_key"|key:"$ivi32_key"|key:"$standin_key") m_keys+=("$value") ;;
      path:"$bin_win") m_path+=("$value") ;;
      server:IviDriverTypeLib.dll|server:IviConfigServerStandIn.dll) m_servers+=("$value") ;;
      registered:IviDriverTypeLib.dll|registered:IviConfigServerStandIn.dll) m_registered+=("$value") ;;
      *) bad_entry "$kind" "$value" ;;
    esac
  done <"$manifest"
}
bad_entry() { fail "$manifest holds an entry this tool never writes ($1 $2): it is left as it is"; }

# take_back: what the manifest records, taken back in the reverse order of the layout; the
# manifest goes last, so that a take-back that fails can be made again.
take_back() {
  local i text kind old new name
  # A server whose registration did not finish may not even load (that is how it failed):
  # unregistering it is tried, and only one that registered must unregister.
  for ((i = ${#m_servers[@]} - 1; i >= 0; i--)); do
    name=${m_servers[i]}
    if [[ " ${m_registered[*]} " != *" $name "* ]]; then
      [ -f "$WINEPREFIX/$root_rel/Bin/$name" ] && regsvr32 /u "$name" 2>/dev/null
      continue
    fi
    if [ -f "$WINEPREFIX/$root_rel/Bin/$name" ]; then
      regsvr32 /u "$name" || return 1
    else
      echo "ivi-machine: $bin_win\\$name is gone, so it cannot unregister itself" >&2
      return 1
    fi
  done
  {
    for key in "${m_keys[@]}"; do printf 'delete-key\t%s\n' "$key"; done
    if [ ${#m_path[@]} -gt 0 ]; then
      text=$(path_value) || { echo "ivi-machine: cannot read the system Path" >&2; return 1; }
      { read -r kind; IFS= read -r old; } <<<"$text"
      if new=$("$QORB_PYTHON" "$root/tools/ivi_machine_reg.py" path-remove "$old" "$bin_win"); then
        printf 'set\t%s\tPATH\t%s\t%s\n' "$env_key" "$kind" "$new"
      fi
    fi
  } >"$out.ops" || { rm -f "$out.ops"; return 1; }
  if [ -s "$out.ops" ]; then
    local asked=()
    for key in "${m_keys[@]}"; do asked+=("reg query \"$key\""); done
    import_then "${asked[@]}" <"$out.ops" || { rm -f "$out.ops"; return 1; }
    for i in "${!m_keys[@]}"; do
      [ "${batch_status[i + 1]}" -ne 0 ] || { echo "ivi-machine: ${m_keys[i]} is still there" >&2; rm -f "$out.ops"; return 1; }
    done
  fi
  rm -f "$out.ops"
  for file in "${m_files[@]}"; do rm -f -- "$WINEPREFIX/$file" || return 1; done
  for ((i = ${#m_dirs[@]} - 1; i >= 0; i--)); do
    [ -d "$WINEPREFIX/${m_dirs[i]}" ] || continue
    rmdir -- "$WINEPREFIX/${m_dirs[i]}" || return 1
  done
  rm -f -- "$manifest"
}

# What the IVI folders hold beyond what the manifest records, one relative path a line.
extras() {
  local tree
  for tree in "$root_rel" "$data_rel"; do
    [ -d "$WINEPREFIX/$tree" ] || continue
    (cd "$WINEPREFIX" && find "$tree" -mindepth 1)
  done | grep -vxF -f <(printf '%s\n' "${m_dirs[@]}" "${m_files[@]}")
}

if [ $remove = yes ]; then
  if [ ! -f "$manifest" ]; then
    echo "ivi-machine: $WINEPREFIX was not laid out by this tool: nothing to remove"
    exit 0
  fi
  read_manifest
  left=$(extras)
  if [ -n "$left" ]; then
    echo "ivi-machine: the IVI folders of $WINEPREFIX hold what the layout did not add (uninstall the driver first: msiexec /x); kept as it is:" >&2
    sed 's/^/  /' <<<"$left" >&2
    exit 3
  fi
  take_back || fail "taking back the layout of $WINEPREFIX failed; run ivi-machine.sh --remove again"
  echo "ivi-machine: took back the IVI layout of $WINEPREFIX"
  exit 0
fi

dist=${dist:-$root/build/windows/dist}
store=${store:-$root/tools/ivi-machine.store}
[ -d "$dist" ] || fail "no folder $dist (build the windows flavour first)"
for name in "${bin_files[@]}"; do
  [ -f "$dist/$name" ] || fail "no $name in $dist (build the windows flavour first)"
done
for name in "${headers[@]}"; do
  [ -f "$dist/fallback_include/$name" ] || fail "no fallback_include/$name in $dist"
done
[ -f "$store" ] && [ -r "$store" ] || fail "cannot read the store file $store"

# The build's prefix is the project's; any other is the user's and is used only when named.
if [ $named = no ] && [ -e "$WINEPREFIX" ] && ! qorb_made "$WINEPREFIX"; then
  refuse "$WINEPREFIX was not made by this project's tools; name it to lay it out: WINEPREFIX=$WINEPREFIX $0"
fi
own=(); [ $named = yes ] || own=(--own)
"$root/tools/wine-prefix.sh" ensure "${own[@]}" || fail "cannot prepare $WINEPREFIX"
[ -d "$WINEPREFIX/drive_c/Program Files" ] && [ -d "$WINEPREFIX/drive_c/ProgramData" ] ||
  refuse "$WINEPREFIX is no 64-bit Wine prefix (no C:\\Program Files or C:\\ProgramData)"

# copy_newer FROM TO: TO made a copy of FROM where it differs; status 1 when it did not.
copy_newer() { cmp -s -- "$1" "$2" && return 1; cp -- "$1" "$2" || fail "cannot copy $1 to $2"; }

if [ -f "$manifest" ]; then
  read_manifest
  if [ $m_complete = yes ]; then
    # Laid out before: a folder of the layout that is gone made again (Wine's msiexec removes
    # a folder that an uninstall left empty, where it existed before the install), and the
    # stand-ins and headers brought up to date.
    for dir in "${m_dirs[@]}"; do
      [ -d "$WINEPREFIX/$dir" ] && continue
      mkdir -- "$WINEPREFIX/$dir" || fail "cannot make $(win_of "$dir") again"
      echo "ivi-machine: made $(win_of "$dir") again"
    done
    for name in "${bin_files[@]}"; do
      if copy_newer "$dist/$name" "$WINEPREFIX/$root_rel/Bin/$name" &&
         [[ " ${servers[*]} " == *" $name "* ]]; then
        regsvr32 "$name" || fail "registering $name again failed"
      fi
    done
    for name in "${headers[@]}"; do
      copy_newer "$dist/fallback_include/$name" "$WINEPREFIX/$root_rel/Include/$name"
    done
    echo "ivi-machine: $WINEPREFIX is laid out as a machine with the IVI Shared Components (up to date with $dist)"
    exit 0
  fi
  echo "ivi-machine: a layout of $WINEPREFIX was left half-way; taking it back first"
  take_back || fail "taking back the half layout of $WINEPREFIX failed; run ivi-machine.sh --remove"
fi

for tree in "$root_rel" "$data_rel"; do
  [ -e "$WINEPREFIX/$tree" ] && refuse "$(win_of "$tree") exists in $WINEPREFIX: IVI components are installed there"
done
# The keys asked for, and the system Path exported, in one batch.
checked=("$ivi_key" "$ivi32_key" "$store_class" "$driver_typelib" "$standin_key")
asked=()
for key in "${checked[@]}"; do asked+=("reg query \"$key\""); done
reg_batch "${asked[@]}" "$(export_of "$env_key")" || fail "cannot read the registry of $WINEPREFIX"
present=()
for i in "${!checked[@]}"; do [ "${batch_status[i]}" -eq 0 ] && present+=("${checked[i]}"); done
[ "${batch_status[${#checked[@]}]}" -eq 0 ] && env_export=$(exported) ||
  { batch_said; fail "cannot read the system Path of $WINEPREFIX"; }
has() { [[ " ${present[*]} " == *" $1 "* ]]; }
for key in "$ivi_key" "$ivi32_key"; do
  has "$key" && refuse "$key exists in $WINEPREFIX: the IVI Shared Components are installed there"
done
has "$store_class" &&
  refuse "an IVI Configuration Server is registered in $WINEPREFIX ($store_class; tools/register.sh -u takes back the stand-in it registered)"
has "$driver_typelib" &&
  refuse "an IVI driver type library is registered in $WINEPREFIX ($driver_typelib; tools/register.sh -u takes back the stand-in it registered)"
has "$standin_key" && refuse "$standin_key is set in $WINEPREFIX: its MasterLocation is someone's choice"
path=$(path_value "$env_export") || fail "cannot read the system Path of $WINEPREFIX"
{ read -r path_kind; IFS= read -r path_old; } <<<"$path"

# lay_out: each step recorded before it is made.
lay_out() {
  local dir name
  printf '# What tools/ivi-machine.sh added to this prefix, taken back by ivi-machine.sh --remove\n' >"$manifest" ||
    return 1
  for dir in "${folders[@]}"; do
    [ -d "$WINEPREFIX/$dir" ] && continue
    record dir "$dir"
    mkdir -- "$WINEPREFIX/$dir" || return 1
  done
  for name in "${bin_files[@]}"; do
    record file "$root_rel/Bin/$name"
    cp -- "$dist/$name" "$WINEPREFIX/$root_rel/Bin/$name" || return 1
  done
  for name in "${headers[@]}"; do
    record file "$root_rel/Include/$name"
    cp -- "$dist/fallback_include/$name" "$WINEPREFIX/$root_rel/Include/$name" || return 1
  done
  record file "$data_rel/$store_name"
  cp -- "$store" "$WINEPREFIX/$data_rel/$store_name" || return 1
  record key "$ivi_key"
  record key "$ivi32_key"
  record key "$standin_key"
  record path "$bin_win"
  local new_path
  new_path=$("$QORB_PYTHON" "$root/tools/ivi_machine_reg.py" path-add "$path_old" "$bin_win") || return 1
  {
    for key in "$ivi_key" "$ivi32_key"; do
      printf 'set\t%s\t%s\tsz\t%s\n' "$key" IviStandardRootDir "$root_win" "$key" IviDataDir "$data_win" \
        "$key\\CONFIGURATIONSERVER" MasterStore "${data_win}IviConfigurationStore.xml"
    done
    printf 'set\t%s\t%s\tsz\t%s\n' "$standin_key" MasterLocation "$data_win$store_name"
    printf 'set\t%s\tPATH\t%s\t%s\n' "$env_key" "$path_kind" "$new_path"
  } >"$out.ops" || return 1
  # A file, not a pipe: the statuses of the batch stay in this shell.
  import_then "$(export_of "$ivi_key")" <"$out.ops" || { rm -f "$out.ops"; return 1; }
  rm -f "$out.ops"
  local text
  [ "${batch_status[1]}" -eq 0 ] && text=$(exported) &&
    [ "$("$QORB_PYTHON" "$root/tools/ivi_machine_reg.py" value IviStandardRootDir <<<"$text" | sed -n 2p)" = "$root_win" ] ||
    { echo "ivi-machine: the registry values were not written" >&2; return 1; }
  for name in "${servers[@]}"; do
    record server "$name"
    regsvr32 "$name" || return 1
    record registered "$name"
  done
  record complete -
}

if ! lay_out; then
  echo "ivi-machine: laying out $WINEPREFIX failed; taking back what was added" >&2
  read_manifest
  take_back || fail "taking back failed as well; run ivi-machine.sh --remove"
  exit 1
fi
echo "ivi-machine: laid out $WINEPREFIX as a machine with the IVI Shared Components:"
echo "  IVI root $root_win (stand-ins in Bin, on the system Path), data $data_win"
echo "  master store ${data_win}$store_name (from $store)"
