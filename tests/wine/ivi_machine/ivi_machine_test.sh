#!/usr/bin/env bash
# ivi_machine_test.sh ROOT DIST PART REGISTRY_SAVE: tools/ivi-machine.sh in the Wine prefix
# that WINEPREFIX names (a test prefix of its own, so a prefix the caller named), its registry
# copied by the program REGISTRY_SAVE. Three parts, each a test of its own, so that they run
# at once:
# layout:
#   - lays out: the folders, files, registry values, Path and registered stand-ins a machine
#     with the IVI Shared Components has; a second run changes nothing, and makes again a
#     folder of the layout that is gone;
#   - --remove takes back exactly what it added: the registry (HKLM\Software, with the
#     classes, and the system environment) and the files of drive_c as they were before;
#   - --remove refuses while the IVI folders hold a file it did not add;
# refusals:
#   - refuses, changing nothing, a prefix where other IVI components are (a table of cases);
# take_back:
#   - refuses the build's prefix where the project did not make it, also with a copied mark;
#   - a layout that fails half-way (a stand-in that does not register) is taken back whole,
#     and so is a half layout left by a killed run; a forged manifest is refused.
# Says which case failed and what the tool said.
set -u
root=$1 dist=$2 part=${3:-} registry_save=${4:-}
case $part in layout|refusals|take_back) ;; *) part= ;; esac
[ -n "$part" ] && [ -f "$registry_save" ] ||
  { echo "usage: ivi_machine_test.sh ROOT DIST layout|refusals|take_back REGISTRY_SAVE" >&2; exit 2; }
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$root/tools/wine-env.sh"
REGISTRY_SAVE=$registry_save
. "$root/tests/wine/registry_save/registry_copy.sh"
# Found once for every run of ivi-machine.sh below.
qorb_python_found
scratch=${QORB_SCRATCH_DIR:-$(mktemp -d)}
tool=$root/tools/ivi-machine.sh

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
add() { wine reg add "$@" /f </dev/null >/dev/null 2>&1 || fail "reg add $*"; }
delete() { wine reg delete "$1" /f </dev/null >/dev/null 2>&1 || fail "reg delete $1"; }

# machine: the tool's output in $out and its status in $status.
machine() { out=$("$tool" "$@" 2>&1); status=$?; }
expect_status() { [ "$status" -eq "$1" ] || fail "ivi-machine.sh exited $status, not $1:"$'\n'"$out"; }
expect_text() { grep -qF -- "$1" <<<"$out" || fail "ivi-machine.sh did not say '$1':"$'\n'"$out"; }

# snapshot NAME: the prefix's registry and files, as text in $scratch/NAME.*: the registry
# where the layout writes (HKLM\Software with the classes and the 32-bit view, the system
# environment) as the registry server saves it, at one Wine start, without the time it keeps
# of each key; and every entry of drive_c by its name, type and size, with the checksum of
# each file outside the Windows folder (where the layout writes nothing; its temporary
# folder, where the copies are saved, is left out).
snapshot() {
  registry_copy "$scratch/$1.software" 'HKLM\Software' \
    "$scratch/$1.env" 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' ||
    fail "cannot copy the registry"
  (
    cd "$WINEPREFIX" || exit 1
    find drive_c -path drive_c/windows/temp -prune -o -printf '%p %y %s\n'
    find drive_c -path drive_c/windows -prune -o -type f -print0 | xargs -0r md5sum
  ) | LC_ALL=C sort >"$scratch/$1.files"
}
# same A B: snapshots A and B are equal, else what differs.
same() {
  local part
  for part in software env files; do
    diff -u "$scratch/$1.$part" "$scratch/$2.$part" >"$scratch/diff" ||
      fail "$3: the $part differ:"$'\n'"$(head -60 "$scratch/diff")"
  done
}

root_dir="$WINEPREFIX/drive_c/Program Files/IVI Foundation/IVI"
data_dir="$WINEPREFIX/drive_c/ProgramData/IVI Foundation/IVI"
root_win='C:\Program Files\IVI Foundation\IVI\'
data_win='C:\ProgramData\IVI Foundation\IVI\'
class='HKCR\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}'
typelib='HKCR\TypeLib\{47ED5120-A398-11D4-BA58-000064657374}'

# expect_copied NAME PART KEY LINE [grep option]: KEY (below HKLM\Software, or the
# environment's key: "") in the copy PART of snapshot NAME holds LINE.
expect_copied() {
  copied "$scratch/$1.$2" "$3" | grep -qxF ${5:-} -- "$4" ||
    fail "$3 does not hold $4; it holds:"$'\n'"$(copied "$scratch/$1.$2" "$3")"
}

step "before: the prefix as it was made"
"$root/tools/wine-prefix.sh" ensure || fail "cannot start the test prefix"
snapshot before

# The layout and its removal.
layout_part() {
  step "lays out"
  machine --store "$root/tools/ivi-machine.store" "$dist"
  expect_status 0
  for folder in Bin Include Lib_x64/msc Components Drivers; do
    [ -d "$root_dir/$folder" ] || fail "no folder $folder in the IVI root"
  done
  [ -d "$data_dir" ] || fail "no IVI data folder"
  for file in IviConfigServerStandIn.dll IviCShared_64.dll IviDriverTypeLib.dll; do
    cmp -s "$dist/$file" "$root_dir/Bin/$file" || fail "Bin/$file is not dist's"
  done
  for file in visatype.h ivi.h; do
    cmp -s "$dist/fallback_include/$file" "$root_dir/Include/$file" || fail "Include/$file is not dist's"
  done
  cmp -s "$root/tools/ivi-machine.store" "$data_dir/IviConfigServerStandIn.store" || fail "the master store is not the one given"
  [ -z "$(ls -A "$root_dir" | grep -vxE 'Bin|Include|Lib_x64|Components|Drivers')" ] || fail "the IVI root holds files of its own"
  # A Wine program started now finds the IVI-C component on the Path, as a driver in Bin would.
  wine cmd /c 'echo %PATH%' </dev/null 2>/dev/null | tr -d '\r' | grep -qiF "${root_win}Bin" ||
    fail "a Wine program does not see Bin on its Path"
  # The registry as the copy of the layout holds it (names below HKLM\Software).
  snapshot laid_out
  for view in 'IVI' 'Wow6432Node\IVI'; do
    expect_copied laid_out software "$view" "\"IviStandardRootDir\"=\"$(reg_escaped "$root_win")\""
    expect_copied laid_out software "$view" "\"IviDataDir\"=\"$(reg_escaped "$data_win")\""
    expect_copied laid_out software "$view\\CONFIGURATIONSERVER" \
      "\"MasterStore\"=\"$(reg_escaped "${data_win}IviConfigurationStore.xml")\""
  done
  expect_copied laid_out software IviConfigServerStandIn \
    "\"MasterLocation\"=\"$(reg_escaped "${data_win}IviConfigServerStandIn.store")\""
  expect_copied laid_out software 'Classes\CLSID\{EBC90D48-10D2-4E40-AE35-C993E127B815}\InprocServer32' \
    "@=\"$(reg_escaped "${root_win}Bin\IviConfigServerStandIn.dll")\"" -i
  copied "$scratch/laid_out.software" 'Classes\TypeLib\{47ED5120-A398-11D4-BA58-000064657374}' tree |
    grep -qiF "$(reg_escaped "${root_win}Bin\IviDriverTypeLib.dll")" ||
    fail "the IVI driver type library is not registered from Bin"
  path=$(copied "$scratch/laid_out.env" '' | grep '^"PATH"=')
  [[ $path == *";$(reg_escaped "${root_win}Bin")\"" ]] || fail "Bin is not the last folder of the system Path: $path"

  step "a second run changes nothing"
  machine "$dist"
  expect_status 0
  expect_text "up to date"
  snapshot again
  same laid_out again "a second layout"

  step "a run on a laid-out prefix makes a folder of the layout again (an uninstall emptied and removed it)"
  rmdir "$root_dir/Lib_x64/msc" || fail "cannot remove Lib_x64/msc"
  machine "$dist"
  expect_status 0
  expect_text "made C:\Program Files\IVI Foundation\IVI\Lib_x64\msc again"
  snapshot remade
  same laid_out remade "a layout made again"

  step "--remove refuses while the IVI folders hold what it did not add"
  echo driver >"$root_dir/Bin/QORBRTDSimulator.dll"
  machine --remove
  expect_status 3
  expect_text "Bin/QORBRTDSimulator.dll"
  rm -f "$root_dir/Bin/QORBRTDSimulator.dll"
  snapshot kept
  same laid_out kept "a refused --remove"

  step "--remove takes back exactly what the layout added"
  machine --remove
  expect_status 0
  snapshot removed
  same before removed "--remove"
  machine --remove
  expect_status 0
  expect_text "nothing to remove"
}

# What the tool refuses where other IVI components are.
refusals_part() {
  # Refusals: each case plants what another installation leaves, runs the tool, expects
  # status 3 and its words, takes the plant away and expects the prefix as it was before the
  # plant (the layout writes its keys in one import and its folders below the IVI root, so any
  # step of it shows there, or makes the plant's removal fail).
  plant_root() { mkdir -p "$root_dir"; }
  unplant_root() { rmdir "$root_dir" "${root_dir%/IVI}"; }
  plant_data() { mkdir -p "$data_dir"; }
  unplant_data() { rmdir "$data_dir" "${data_dir%/IVI}"; }
  plant_ivi() { add 'HKLM\SOFTWARE\IVI' /v IviStandardRootDir /d 'D:\IVI\'; }
  unplant_ivi() { delete 'HKLM\SOFTWARE\IVI'; }
  plant_ivi32() { add 'HKLM\SOFTWARE\Wow6432Node\IVI' /v IviStandardRootDir /d 'D:\IVI\'; }
  unplant_ivi32() { delete 'HKLM\SOFTWARE\Wow6432Node\IVI'; }
  plant_server() { add "$class\\InprocServer32" /ve /d 'D:\IVI\Bin\IviConfigServer.dll'; }
  unplant_server() { delete "$class"; }
  plant_typelib() { add "$typelib\\1.0\\0\\win64" /ve /d 'D:\IVI\Bin\IviDriverTypeLib.dll'; }
  unplant_typelib() { delete "$typelib"; }
  plant_standin() { add 'HKLM\SOFTWARE\IviConfigServerStandIn' /v MasterLocation /d 'D:\mine.store'; }
  unplant_standin() { delete 'HKLM\SOFTWARE\IviConfigServerStandIn'; }
  refusals=(
    # case     | words of the refusal
    "root      | C:\\Program Files\\IVI Foundation\\IVI exists"
    "data      | C:\\ProgramData\\IVI Foundation\\IVI exists"
    "ivi       | HKLM\\SOFTWARE\\IVI exists"
    "ivi32     | HKLM\\SOFTWARE\\Wow6432Node\\IVI exists"
    "server    | an IVI Configuration Server is registered"
    "typelib   | an IVI driver type library is registered"
    "standin   | HKLM\\SOFTWARE\\IviConfigServerStandIn is set"
  )
  for row in "${refusals[@]}"; do
    name=${row%%|*}; name=${name// /}
    words=${row#*|}; words=${words# }
    step "refuses: $name"
    "plant_$name"
    machine "$dist"
    expect_status 3
    expect_text "$words"
    "unplant_$name"
    snapshot "after_$name"
    same before "after_$name" "a refusal ($name)"
  done
}

# What the tool refuses before it lays out, and layouts that it takes back.
take_back_part() {
  step "refuses the build's prefix where the project did not make it"
  # A tree of its own whose tools are the project's: its build's prefix is a prefix this
  # project did not make (no mark), and WINEPREFIX is not set.
  tree=$scratch/tree
  mkdir -p "$tree/build/windows/wineprefix"
  ln -s "$root/tools" "$tree/tools"
  touch "$tree/build/windows/wineprefix/system.reg"
  out=$(env -u WINEPREFIX "$tree/tools/ivi-machine.sh" "$dist" 2>&1); status=$?
  expect_status 3
  expect_text "was not made by this project's tools"
  [ "$(ls -A "$tree/build/windows/wineprefix")" = system.reg ] || fail "the refused prefix was changed"
  # A made-mark copied from a prefix the project made (here the test prefix's own) does not
  # make this one "made": the mark names another folder.
  qorb_place "$WINEPREFIX" >"$tree/build/windows/wineprefix/.qorb-made"
  out=$(env -u WINEPREFIX "$tree/tools/ivi-machine.sh" "$dist" 2>&1); status=$?
  expect_status 3
  expect_text "was not made by this project's tools"

  step "a layout that fails half-way is taken back whole"
  broken=$scratch/broken
  cp -r "$dist" "$broken"
  echo "not a DLL" >"$broken/IviConfigServerStandIn.dll"
  machine "$broken"
  expect_status 1
  expect_text "taking back what was added"
  grep -qF "taking back failed" <<<"$out" && fail "the failed layout was not taken back:"$'\n'"$out"
  snapshot failed
  same before failed "a failed layout"
  [ ! -e "$WINEPREFIX/.qorb-ivi-machine" ] || fail "a failed layout left its manifest"

  step "a half layout left by a killed run is taken back before a new one"
  printf '# left by a killed run\ndir\tdrive_c/Program Files/IVI Foundation\ndir\tdrive_c/Program Files/IVI Foundation/IVI\n' \
    >"$WINEPREFIX/.qorb-ivi-machine"
  mkdir -p "$root_dir"
  machine "$dist"
  expect_status 0
  expect_text "left half-way"
  machine --remove
  expect_status 0
  snapshot relaid
  same before relaid "a layout after a half one, removed"

  step "a manifest entry the tool never writes is refused"
  printf 'file\tdrive_c/windows/system32/kernel32.dll\n' >"$WINEPREFIX/.qorb-ivi-machine"
  machine --remove
  expect_status 1
  expect_text "never writes"
  [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] || fail "--remove followed a forged manifest"
  rm -f "$WINEPREFIX/.qorb-ivi-machine"
}

"${part}_part"
echo "PASS"
