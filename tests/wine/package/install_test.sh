#!/usr/bin/env bash
# install_test.sh CASE ROOT DIST PACKAGE NEXT_PACKAGE CLIENT STORE ANSWER: one case of the
# package's install tests, in the test prefix WINEPREFIX names (a fresh one per case), laid
# out by tools/ivi-machine.sh as a machine with the IVI Shared Components and the master
# store STORE. PACKAGE is the driver's package, NEXT_PACKAGE the same built as the next
# version; CLIENT a program built by a Microsoft-compatible toolchain against the IVI
# folders (see msvc_client.sh), which opens a session by a resource or logical name;
# ANSWER a Windows program that reads and answers a message box (message_box_answer.cpp).
# Cases:
#   install             a session by resource name and by logical name opens only once
#                       installed; files, registration, module, add/remove entry there;
#                       the store's other entries kept as they were
#   uninstall           msiexec /x takes back files, registration, module and the entry;
#                       the user's session naming the module and the IVI folders stay
#   no_shared_components  refused on a bare prefix, saying why, leaving nothing
#   unreadable_store    refused when the master store cannot be read, leaving nothing
#   foreign_driver      refused where Bin holds another publisher's QORBRTDSimulator.dll,
#                       which stays as it was
#   reinstall           the same package again, and a repair, leave one installation
#   upgrade             the next version over this one: one DLL, one module, one entry
#   downgrade           this version over the next refused, saying why; the next stays
#   msvc_client         CLIENT, linked against the installed import library, opens a
#                       session; the library offers no COM entry point
#   ui_refusal          msiexec /i with its UI on a bare prefix: the refusal in a message
#                       box (answered), in the log too; nothing left
#   ui_install          msiexec /i and /x with their UI install and uninstall, asking
#                       nothing on the way
# The UI cases run under Wine's display driver that draws nothing, where windows and
# message boxes are made, found and answered as on a screen.
set -u
case=$1 root=$2 dist=$3 package=$4 next_package=$5 client=$6 store=$7 answer=$8
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$root/tools/wine-env.sh"
. "$root/tools/wine-reg.sh"
qorb_python_found
scratch=${QORB_SCRATCH_DIR:-$(mktemp -d)}
ivi="$WINEPREFIX/drive_c/Program Files/IVI Foundation/IVI"
master="$WINEPREFIX/drive_c/ProgramData/IVI Foundation/IVI/IviConfigServerStandIn.store"
installed_files=(Bin/QORBRTDSimulator.dll Include/QORBRTDSimulator.h Lib_x64/msc/QORBRTDSimulator.lib
  Drivers/QORBRTDSimulator/Readme.txt Drivers/QORBRTDSimulator/c_example_client.c
  Drivers/QORBRTDSimulator/com_example_client.cpp Drivers/QORBRTDSimulator/QORBRTDSimulatorRegister.exe)
progid='HKCR\QORBRTDSimulator.QORBRTDSimulator'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
failures=0
step=0
clsid=

fail() { echo "FAIL [$case] $*" >&2; failures=$((failures + 1)); return 1; }
ok() { echo "ok   [$case] $*"; }
check() { # check TEXT COMMAND...: COMMAND must succeed
  local text=$1; shift
  if "$@"; then ok "$text"; else fail "$text"; fi
}
check_not() { # check_not TEXT COMMAND...: COMMAND must fail
  local text=$1; shift
  if "$@"; then fail "$text"; else ok "$text"; fi
}
give_up() { echo "FAIL [$case] $*" >&2; exit 1; }

# msiexec ARGS... with a verbose log of its own; the log's name in $log.
msi() {
  next_log
  "$root/tools/wine-program.sh" msiexec "$@" /qn /l*v "$win_log" >"$scratch/msiexec.$step.out" 2>&1
}
# next_log: the next step's log ($log) and its Windows name ($win_log).
next_log() {
  step=$((step + 1))
  log=$scratch/msiexec.$step.log
  win_log=$(winepath -w "$log" 2>/dev/null) || give_up "winepath failed"
}
win_path() { winepath -w "$1" 2>/dev/null; }
# ui_msi ARGS...: msiexec ARGS with its UI and a verbose log (its name in $log), each
# message box it shows answered by ANSWER, their titles and texts in $boxes.
ui_msi() {
  local installer
  next_log
  boxes=$scratch/boxes.$step
  "$root/tools/wine-program.sh" msiexec "$@" /l*v "$win_log" >"$scratch/msiexec.$step.out" 2>&1 &
  installer=$!
  : >"$boxes"
  while kill -0 "$installer" 2>/dev/null; do
    wine "$answer" 3 </dev/null 2>/dev/null | tr -d '\r' | grep -E '^(title|text): ' >>"$boxes"
  done
  wait "$installer"
}
# Wine's display driver that draws nothing, for the programs started from here on (its
# desktop process starts with the first window).
headless_display() {
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 ||
    give_up "cannot choose Wine's null display driver"
}
no_box() { [ ! -s "$boxes" ] || { cat "$boxes" >&2; return 1; }; }
install() { msi /i "$(win_path "$1")"; }
uninstall() { msi /x "$(win_path "$1")"; }
log_text() { tr -d '\r' <"$log"; }
log_says() { [ -f "$log" ] && log_text | grep -qF -- "$1"; }
show_log() {
  [ -f "$log" ] && log_text | grep -iE 'error|fail|QORBRTDSimulator|return value 3' | tail -n 40 >&2
  cat "$scratch/msiexec.$step.out" >&2
}

# The machine: the IVI Shared Components' layout, and another driver's import library in
# Lib_x64\msc, as on a machine where drivers are installed. (Wine's msiexec, unlike
# Windows Installer, removes a folder that existed before the install once a rollback or
# an uninstall leaves it empty: an empty Lib_x64\msc would go.)
other_library=Lib_x64/msc/BenchDMM.lib
layout() {
  "$root/tools/ivi-machine.sh" --store "$store" "$dist" >"$scratch/ivi-machine.out" 2>&1 ||
    { cat "$scratch/ivi-machine.out" >&2; give_up "tools/ivi-machine.sh failed"; }
  echo "another driver's import library" >"$ivi/$other_library" || give_up "cannot write $ivi/$other_library"
  cp "$master" "$scratch/store.before"
}

key_exists() { reg_export "$1" >/dev/null 2>&1; }
# The add/remove programs entries whose DisplayName holds QORBRTDSimulator, one
# "DisplayVersion Publisher" line each.
arp_entries() {
  reg_export "$uninstall_key" 2>/dev/null | "$QORB_PYTHON" -c '
import re, sys
entries, current = {}, None
for line in sys.stdin:
    line = line.rstrip("\n")
    if line.startswith("["):
        current = entries.setdefault(line, {})
    elif current is not None and "=" in line:
        name, _, value = line.partition("=")
        current[name.strip("\"")] = value.strip("\"")
for values in entries.values():
    if "QORBRTDSimulator" in values.get("DisplayName", ""):
        print(values.get("DisplayVersion", "?"), values.get("Publisher", "?"))'
}
module_count() { grep -c '^\[SoftwareModule QORBRTDSimulator\]' "$master"; }
files_present() { local f; for f in "${installed_files[@]}"; do [ -f "$ivi/$f" ] || { echo "missing $f" >&2; return 1; }; done; }
files_absent() { local f; for f in "${installed_files[@]}"; do [ ! -e "$ivi/$f" ] || { echo "left $f" >&2; return 1; }; done; [ ! -e "$ivi/Drivers/QORBRTDSimulator" ]; }
ivi_folders_kept() {
  local d
  for d in Bin Include Lib_x64/msc Drivers Components; do [ -d "$ivi/$d" ] || { echo "gone: $d" >&2; return 1; }; done
  [ -f "$ivi/$other_library" ] && [ -f "$ivi/Bin/IviConfigServerStandIn.dll" ] && [ -f "$ivi/Include/ivi.h" ]
}
# Every section of the store before the install other than this driver's module, with
# every value it held, still in the store with that value (the server may write out the
# values it took as defaults).
others_kept() {
  "$QORB_PYTHON" - "$scratch/store.before" "$master" <<'PY'
import sys
def sections(path):
    result, name = {}, None
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.strip()
        if not line or line.startswith("#") or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            name = line
            result.setdefault(name, {})
        elif name and "=" in line:
            key, _, value = line.partition("=")
            result[name][key.strip()] = value.strip()
    return result
before, after = sections(sys.argv[1]), sections(sys.argv[2])
lost = [n for n in before if n != "[SoftwareModule QORBRTDSimulator]" and
        (n not in after or any(after[n].get(k) != v for k, v in before[n].items()))]
for n in lost:
    print("changed or lost: %s %s -> %s" % (n, before[n], after.get(n)), file=sys.stderr)
sys.exit(1 if lost else 0)
PY
}
# session NAME [OPTIONS]: $client opens a session by NAME, loading the driver from the
# folder $driver_dir (the IVI Bin folder, where the package installs it).
client_program=$client driver_dir=$ivi/Bin
session() {
  WINEPATH=$(win_path "$driver_dir") "$root/tools/wine-program.sh" "$client_program" "$@" \
    >"$scratch/client.out" 2>&1
  local rc=$?
  tr -d '\r' <"$scratch/client.out" | grep -v '^wine-program' | tail -n 3 >&2
  return $rc
}
resource_session() { session 'TCPIP0::192.0.2.10::INSTR' 'Simulate=True,DriverSetup=slots=(1=rtd)'; }
# Before the install, the driver of DIST, its classes registered by hand but its module
# not in the store, refuses the session with the store's own reason.
refused_before_install() {
  local dll rc=0
  dll=$(win_path "$dist/QORBRTDSimulator.dll")
  "$root/tools/wine-program.sh" regsvr32 /s "$dll" >/dev/null 2>&1 || { echo "regsvr32 failed" >&2; return 1; }
  if driver_dir=$dist resource_session; then rc=1; fi
  grep -qF "Software module could not be loaded" "$scratch/client.out" || rc=1
  "$root/tools/wine-program.sh" regsvr32 /s /u "$dll" >/dev/null 2>&1 || { echo "regsvr32 /u failed" >&2; return 1; }
  return $rc
}
logical_session() { session RTD; }

installed_state() { # installed_state VERSION
  check "the files are in the IVI folders" files_present
  check "the driver's ProgID is registered" key_exists "$progid"
  check "one software module QORBRTDSimulator in the master store" [ "$(module_count)" = 1 ]
  check "one add/remove programs entry, version $1 from $publisher" \
    [ "$(arp_entries)" = "$1 $publisher" ]
  check "the store's other entries kept, with their values" others_kept
  check "nothing written into the IVI root itself" [ -z "$(find "$ivi" -maxdepth 1 -type f)" ]
}
removed_state() {
  check "no file of the package is left" files_absent
  check "the IVI folders stay" ivi_folders_kept
  check "the driver's ProgID is unregistered" eval '! key_exists "$progid"'
  check "the driver's class is unregistered" eval '[ -z "$clsid" ] || ! key_exists "HKCR\\CLSID\\$clsid"'
  check "no software module QORBRTDSimulator in the master store" [ "$(module_count)" = 0 ]
  check "no add/remove programs entry" [ -z "$(arp_entries)" ]
}
driver_clsid() { reg_export "$progid\\CLSID" 2>/dev/null | sed -n 's/^@="\({.*}\)"$/\1/p'; }
version_of() { basename "$1" | sed -n 's/^QORBRTDSimulator-\(.*\)-x64\.msi$/\1/p'; }
version=$(version_of "$package")
next_version=$(version_of "$next_package")
publisher=$("$QORB_PYTHON" -c 'import re,sys; print(re.search(r"\"CompanyName\", *\"([^\"]+)\"", open(sys.argv[1]).read()).group(1))' "$root/resources/version.rc")

case $case in
  install)
    layout
    check "no session by resource name before the install: the store lacks the module" \
      refused_before_install
    check "install succeeds" install "$package" || show_log
    installed_state "$version"
    check "a session by resource name" resource_session
    check "a session by the logical name of a session of the module" logical_session
    ;;
  uninstall)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    clsid=$(driver_clsid)
    check "the driver's class was registered" [ -n "$clsid" ]
    check "uninstall succeeds" uninstall "$package" || show_log
    removed_state
    check "the store's other entries kept, the user's session naming the module among them" others_kept
    check "the user's session naming the module stays" grep -qx '\[DriverSession RtdBench\]' "$master"
    ;;
  no_shared_components)
    "$root/tools/wine-prefix.sh" ensure >/dev/null 2>&1 || true
    check_not "install refused" install "$package"
    check "the log says the IVI Shared Components must be installed first" \
      log_says "the IVI Shared Components must be installed first"
    check "no IVI folder was made" [ ! -e "$WINEPREFIX/drive_c/Program Files/IVI Foundation" ]
    check "the driver's ProgID is not registered" eval '! key_exists "$progid"'
    check "no add/remove programs entry" [ -z "$(arp_entries)" ]
    ;;
  unreadable_store)
    layout
    # A folder where the store file should be: no server can read it.
    mv "$master" "$scratch/store.moved" && mkdir "$master" || give_up "cannot spoil the store"
    check_not "install refused" install "$package"
    check "the log says the master store cannot be read" \
      log_says "the master Configuration Store"
    rmdir "$master" && mv "$scratch/store.moved" "$master"
    check "no file of the package is left" files_absent
    check "the IVI folders stay" ivi_folders_kept
    check "the driver's ProgID is not registered" eval '! key_exists "$progid"'
    check "the store is as it was" cmp -s "$scratch/store.before" "$master"
    check "no add/remove programs entry" [ -z "$(arp_entries)" ]
    ;;
  foreign_driver)
    layout
    # Another publisher's DLL under the driver's name: a DLL of the system, whose version
    # block names its own publisher.
    cp "$WINEPREFIX/drive_c/windows/system32/msi.dll" "$ivi/Bin/QORBRTDSimulator.dll" &&
      cp "$ivi/Bin/QORBRTDSimulator.dll" "$scratch/foreign.dll" || give_up "cannot place the foreign DLL"
    check_not "install refused" install "$package"
    check "the log says the DLL is another publisher's" log_says "from another publisher"
    check "the other publisher's DLL is left as it was" cmp -s "$scratch/foreign.dll" "$ivi/Bin/QORBRTDSimulator.dll"
    check "the driver's ProgID is not registered" eval '! key_exists "$progid"'
    check "no add/remove programs entry" [ -z "$(arp_entries)" ]
    check "the store is as it was" cmp -s "$scratch/store.before" "$master"
    ;;
  reinstall)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    check "the same package installs again" install "$package" || show_log
    installed_state "$version"
    rm -f "$ivi/Include/QORBRTDSimulator.h"
    # A repair of every file, as add/remove programs' "Repair" asks (Wine's msiexec takes
    # no /fa with a package's path).
    check "a repair (REINSTALL=ALL) succeeds" \
      msi /i "$(win_path "$package")" REINSTALL=ALL REINSTALLMODE=amus || show_log
    installed_state "$version"
    check "a session by resource name" resource_session
    ;;
  upgrade)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    check "the next version installs over this one" install "$next_package" || show_log
    installed_state "$next_version"
    check "a session by the logical name" logical_session
    clsid=$(driver_clsid)
    check "uninstalling the next version" uninstall "$next_package" || show_log
    removed_state
    ;;
  downgrade)
    layout
    install "$next_package" || { show_log; give_up "install of the next version failed"; }
    check_not "this version over the next is refused" install "$package"
    check "the log says a newer version is installed" log_says "a newer version of the driver is already installed"
    installed_state "$next_version"
    check "a session by resource name" resource_session
    ;;
  msvc_client)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    check "the import library holds the C functions" \
      eval 'llvm-nm "$ivi/Lib_x64/msc/QORBRTDSimulator.lib" 2>/dev/null | grep -q " T QORBRTDSimulator_InitWithOptions$"'
    check "the import library holds no COM entry point" \
      eval '! llvm-nm "$ivi/Lib_x64/msc/QORBRTDSimulator.lib" 2>/dev/null | grep -q "Dll[A-Z]"'
    here=$(cd "$(dirname "$0")" && pwd)
    check "a C program builds against the installed header and import library" \
      "$here/msvc_client.sh" "$here/msvc_session_client.c" "$here/kernel32.def" "$ivi/Lib_x64/msc" \
      "$scratch/installed_client.exe" "$ivi/Include"
    client_program=$scratch/installed_client.exe
    check "the program built against it opens a session" resource_session
    check "and one by logical name" logical_session
    ;;
  ui_refusal)
    headless_display
    "$root/tools/wine-prefix.sh" ensure >/dev/null 2>&1 || true
    check_not "install with its UI refused" ui_msi /i "$(win_path "$package")"
    check "one message box, from Windows Installer" [ "$(grep -c '^title: ' "$boxes")" = 1 ]
    check "it says the IVI Shared Components must be installed first" \
      grep -qF "the IVI Shared Components must be installed first" "$boxes"
    check "the log says it too" log_says "the IVI Shared Components must be installed first"
    check "no IVI folder was made" [ ! -e "$WINEPREFIX/drive_c/Program Files/IVI Foundation" ]
    check "the driver's ProgID is not registered" eval '! key_exists "$progid"'
    check "no add/remove programs entry" [ -z "$(arp_entries)" ]
    ;;
  ui_install)
    headless_display
    layout
    check "install with its UI succeeds" ui_msi /i "$(win_path "$package")" || show_log
    check "it asked nothing" no_box
    installed_state "$version"
    clsid=$(driver_clsid)
    check "uninstall with its UI succeeds" ui_msi /x "$(win_path "$package")" || show_log
    check "it asked nothing" no_box
    removed_state
    ;;
  *) echo "install_test: unknown case $case" >&2; exit 2 ;;
esac
if [ $failures -ne 0 ]; then
  echo "install_test: $case: $failures check(s) failed; logs in $scratch" >&2
  exit 1
fi
echo "install_test: $case passed"
