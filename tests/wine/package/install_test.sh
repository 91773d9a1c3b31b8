#!/usr/bin/env bash
# install_test.sh CASE ROOT DIST PACKAGE NEXT_PACKAGE CLIENT STORE ANSWER [IMAGE]: one case of
# the package's install tests, in the test prefix WINEPREFIX names (a fresh one per case),
# laid out by tools/ivi-machine.sh as a machine with the IVI Shared Components and the master
# store STORE (through IMAGE, a folder the cases share: see machine_image). PACKAGE is the
# driver's package, NEXT_PACKAGE the same built as the next version; CLIENT a program built
# by a Microsoft-compatible toolchain against the IVI folders (see msvc_client.sh), which
# opens a session by a resource or logical name;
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
#   repair              a repair (REINSTALL=ALL REINSTALLMODE=vomus) on a store where the
#                       user's session holds the module: the module is changed in place
#                       (before a module the user added after it, with the user's physical
#                       name), the session keeps it and opens by its logical name
#   upgrade             the next version, whose DLL has the next file version, over this
#                       one: one DLL (the next), one module, one entry, a session by the
#                       logical name; the final uninstall leaves the session and its logical
#                       name with no module (Wine's msiexec removes the older version without
#                       UPGRADINGPRODUCTCODE, so the module is not kept in place there)
#   upgrade_in_place    the upgrade as Windows Installer runs it (the older version's
#                       uninstall with UPGRADINGPRODUCTCODE, then the newer one's install):
#                       the module changed in place, the session keeps it and opens
#   uninstall_<fault>   the uninstall succeeds, leaves no COM registration of the driver
#                       and logs what it could not do, where before it the master store
#                       cannot be read (store_unreadable) or written (store_not_writable),
#                       the driver DLL was deleted (dll_deleted), IviCShared_64.dll was
#                       removed (no_ivi_c_shared), the Configuration Server was unregistered
#                       (no_config_server); where the registration program itself was
#                       deleted (no_program), the uninstall still succeeds, saying so
#   rollback_repair     the rollback actions' commands, read from the package's tables and
#                       run as the installer would, in the states they would meet: after a
#                       failed repair (registration and module kept, the session holds it),
#                       after a failed uninstall (registered again)
#   rollback_first_install  the same after a failed first install: taken back, the user's
#                       session and logical name kept
#   rollback_upgrade    the same after a failed upgrade: the new version's rollback takes its
#                       COM registration back and leaves the module; the old version's files
#                       back, its uninstall's rollback registers it again; the session opens
#   older_dll           an older versioned QORBRTDSimulator.dll in Bin, copied there by hand,
#                       is replaced by the package's
#   registry_kept       install then uninstall leaves HKLM\Software and HKCU\Software (the
#                       32-bit views within them) as they were, but for the installer's own
#                       records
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
case=$1 root=$2 dist=$3 package=$4 next_package=$5 client=$6 store=$7 answer=$8 image_dir=${9:-}
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
. "$root/tools/wine-env.sh"
. "$root/tools/wine-reg.sh"
qorb_python_found
scratch=${QORB_SCRATCH_DIR:-$(mktemp -d)}
ivi="$WINEPREFIX/drive_c/Program Files/IVI Foundation/IVI"
master="$WINEPREFIX/drive_c/ProgramData/IVI Foundation/IVI/IviConfigServerStandIn.store"
installed_files=(Bin/QORBRTDSimulator.dll Include/QORBRTDSimulator.h Lib_x64/msc/QORBRTDSimulator.lib
  Drivers/QORBRTDSimulator/Readme.txt Drivers/QORBRTDSimulator/c_example_client.c
  Drivers/QORBRTDSimulator/com_example_client.cpp Drivers/QORBRTDSimulator/QORBRTDSimulatorRegister.exe
  Drivers/QORBRTDSimulator/QORBRTDSimulator.chm)
progid='HKCR\QORBRTDSimulator.QORBRTDSimulator'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
failures=0
step=0
clsid=

# Each line with the seconds since the start, to show where a slow run spent its time.
fail() { echo "FAIL [$case] $* (${SECONDS} s)" >&2; failures=$((failures + 1)); return 1; }
ok() { echo "ok   [$case] $* (${SECONDS} s)"; }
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
  win_log=$(win_path "$log") || give_up "winepath failed"
}
# win_path FILE: the Windows name of the file FILE (an absolute path), as winepath gives it
# in a prefix as Wine makes it (C: its drive_c, Z: the root): without a Wine start, which
# cost a second a name on a busy machine. Elsewhere winepath's.
win_path() {
  local rest
  if [[ $1 == /* ]] && [ "$(readlink -- "$WINEPREFIX/dosdevices/z:")" = / ] &&
     [ "$(readlink -- "$WINEPREFIX/dosdevices/c:")" = ../drive_c ]; then
    case $1 in
      "$WINEPREFIX/drive_c") echo 'C:\' ;;
      "$WINEPREFIX/drive_c/"*) rest=${1#"$WINEPREFIX/drive_c/"}; echo "C:\\${rest//\//\\}" ;;
      *) echo "Z:${1//\//\\}" ;;
    esac
  else
    winepath -w "$1" 2>/dev/null
  fi
}
# unix_path WIN: the Unix name of the Windows name WIN where win_path maps an existing file
# to WIN, else winepath's (which also finds a name written in another case).
unix_path() {
  local unix=
  case $1 in
    [Cc]:\\*) unix=$WINEPREFIX/drive_c/${1:3} ;;
    [Zz]:\\*) unix=/${1:3} ;;
  esac
  unix=${unix//\\//}
  if [ -n "$unix" ] && [ -e "$unix" ] && [ "$(win_path "$unix")" = "$1" ]; then
    echo "$unix"
  else
    winepath -u "$1" 2>/dev/null
  fi
}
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
lay_out() {
  "$root/tools/ivi-machine.sh" --store "$store" "$dist" >"$scratch/ivi-machine.out" 2>&1 ||
    { cat "$scratch/ivi-machine.out" >&2; give_up "tools/ivi-machine.sh failed"; }
}

# The layout costs a dozen Wine starts, over ten seconds on a busy machine, and is the same
# for every case: it is made once, in the first case's prefix, and kept in IMAGE/image as what
# it wrote (its folders and record) and the registry files as the prefix's server wrote them
# when it stopped. Each case copies them into its own fresh prefix, its server stopped
# meanwhile, and so starts from the same machine as a layout of its own would give it. The
# image is made again when anything it was made from changes: the stand-ins and headers of
# DIST, the store, the tools that lay it out, the Wine that made the prefix. Runs read it
# under a shared lock of IMAGE and make it under the exclusive one (a half-made one, left
# by a run that was killed, is never renamed into place and goes with the next making).
image_files=(system.reg user.reg userdef.reg .qorb-ivi-machine
  "drive_c/Program Files/IVI Foundation" "drive_c/ProgramData/IVI Foundation")
# image_key: what the image was made from, as one digest; fails where the prefix does not
# say which Wine made it (not a test prefix of tools/test-prefix.sh).
image_key() {
  local inf
  read -r inf <"$WINEPREFIX/.qorb-wine-inf" 2>/dev/null && [ -f "$WINEPREFIX/.qorb-wine" ] || return 1
  set -o pipefail  # in the caller's command substitution alone
  { cat "$WINEPREFIX/.qorb-wine" && echo "$inf" && stat -L -c %Y -- "$inf" && cd "$dist" &&
      sha256sum Ivi* fallback_include/* "$store" \
        "$root"/tools/{ivi-machine.sh,ivi_machine_reg.py,wine-env.sh,wine-reg.sh,wine-prefix.sh}; } |
    sha256sum | cut -d' ' -f1
}
# server_restarted: the prefix's Wine server and its helpers started again as the run's
# first ones were (tools/test-prefix.sh): a server that stays, helpers on /dev/null.
server_restarted() {
  wineserver -p </dev/null >/dev/null 2>&1 && wine cmd /c exit 0 </dev/null >/dev/null 2>&1 ||
    give_up "Wine does not start again in $WINEPREFIX"
}
# machine_image: the prefix laid out from the image (made here first where it is missing or
# stale); fails, changing nothing, where there is no image to use (no IMAGE given, or the
# prefix not a test prefix).
machine_image() {
  local key image=$image_dir/image new
  [ -n "$image_dir" ] && key=$(image_key) && [ -n "$key" ] && mkdir -p -- "$image_dir" || return 1
  qorb_lock 5 "$image_dir" -s -w 150 || give_up "$image_dir stayed busy"
  if [ "$(cat "$image/key" 2>/dev/null)" != "$key" ]; then
    flock -x -w 150 5 || give_up "$image_dir stayed busy"
    if [ "$(cat "$image/key" 2>/dev/null)" != "$key" ]; then
      lay_out 5>&-
      wine_stop_prefix "$WINEPREFIX" 5>&-
      rm -rf -- "$image_dir"/new.* && new=$(mktemp -d "$image_dir/new.XXXXXX") &&
        (cd "$WINEPREFIX" && cp -a --parents -- "${image_files[@]}" "$new/") &&
        printf '%s\n' "$key" >"$new/key" && rm -rf -- "$image" && mv -- "$new" "$image" ||
        give_up "cannot keep the machine's image in $image"
      exec 5>&-
      server_restarted
      return 0
    fi
  fi
  wine_stop_prefix "$WINEPREFIX" 5>&-
  # A new file each, never a write into one that may be a link to the template's.
  (cd "$image" && cp -a --remove-destination --parents -- "${image_files[@]}" "$WINEPREFIX/") ||
    give_up "cannot copy the machine's image from $image"
  exec 5>&-
  server_restarted
}
layout() {
  machine_image || lay_out
  echo "another driver's import library" >"$ivi/$other_library" || give_up "cannot write $ivi/$other_library"
  cp "$master" "$scratch/store.before"
}

# Reading the registry costs a Wine start a key: a state of several keys is read at one,
# a cmd script that runs reg once for each (reg_batch KEY...), and reg_read KEY gives what
# reg_export would, from that read where it holds KEY. The read is dropped (reg_batch with
# no key) before anything can change the registry again.
batch_keys=() batch_dir=
reg_batch() {
  local i key temp=$WINEPREFIX/drive_c/windows/temp win
  [ -n "$batch_dir" ] && rm -rf -- "$batch_dir"
  batch_keys=() batch_dir=
  [ $# -gt 0 ] && [ "$(readlink -- "$WINEPREFIX/dosdevices/c:")" = ../drive_c ] || return 0
  for key; do
    # Keys as cmd reads them unchanged: printable ASCII without a quote, "%" or "^".
    LC_ALL=C grep -q '[^ -~]\|["%^]' <<<"$key" && return 0
  done
  batch_dir=$(mktemp -d -- "$temp/qorb-batch.XXXXXX") || { batch_dir=; return 0; }
  win="C:\\windows\\temp\\${batch_dir##*/}"
  {
    printf '@echo off\r\n'
    for i in $(seq $#); do
      key=${!i}
      # The status by "if errorlevel": Wine's cmd runs what follows "&&" after a redirected
      # command that failed.
      printf 'reg export "%s" "%s\\%d.reg" /y >"%s\\%d.said" 2>&1\r\nif not errorlevel 1 type nul >"%s\\%d.ok"\r\n' \
        "$key" "$win" "$i" "$win" "$i" "$win" "$i"
    done
  } >"$batch_dir/read.cmd" || return 0
  wine cmd /c "$win\\read.cmd" </dev/null >/dev/null 2>&1
  batch_keys=("$@")
}
reg_read() {
  local i file
  for i in "${!batch_keys[@]}"; do
    [ "${batch_keys[i]}" = "$1" ] || continue
    file=$batch_dir/$((i + 1))
    if [ -e "$file.ok" ]; then
      iconv -f UTF-16 -t UTF-8 "$file.reg" | tr -d '\r'
      return "${PIPESTATUS[0]}"
    fi
    tr -d '\r' <"$file.said" 2>/dev/null | grep -qxF 'reg: Unable to find the specified registry key' && return 3
    return 1
  done
  reg_export "$1"
}
key_exists() { reg_read "$1" >/dev/null 2>&1; }
# The add/remove programs entries whose DisplayName holds QORBRTDSimulator, one
# "DisplayVersion Publisher" line each.
arp_entries() {
  reg_read "$uninstall_key" 2>/dev/null | "$QORB_PYTHON" -c '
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
# values it took as defaults). With "released": a session's SoftwareModule that named this
# driver's module must be gone (the uninstall sets it to none), its other values kept.
others_kept() {
  "$QORB_PYTHON" - "$scratch/store.before" "$master" "${1:-}" <<'PY'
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
released = sys.argv[3] == "released"
def expected(name, key, value):
    if released and name.startswith("[DriverSession ") and key == "SoftwareModule" and value == "QORBRTDSimulator":
        return None
    return value
lost = [n for n in before if n != "[SoftwareModule QORBRTDSimulator]" and
        (n not in after or any(after[n].get(k) != expected(n, k, v) for k, v in before[n].items()))]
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

installed_state() { # installed_state VERSION [released]: "released", a session may have let go of the module
  reg_batch "$progid" "$uninstall_key" "HKCR\\TypeLib\\$libid" "$html_help_key"
  check "the files are in the IVI folders" files_present
  check "the driver's ProgID is registered" key_exists "$progid"
  check "one software module QORBRTDSimulator in the master store" [ "$(module_count)" = 1 ]
  check "one add/remove programs entry, version $1 from $publisher" \
    [ "$(arp_entries)" = "$1 $publisher" ]
  check "the store's other entries kept, with their values" others_kept "${2:-}"
  check "nothing written into the IVI root itself" [ -z "$(find "$ivi" -maxdepth 1 -type f)" ]
  check "the type library's help folder names the help file's folder" help_dir_registered
  check "HTML Help finds the help file by its name" html_help_registered
  reg_batch
}
removed_state() {
  local class=; [ -n "$clsid" ] && class="HKCR\\CLSID\\$clsid"
  reg_batch "$progid" $class "$uninstall_key" "HKCR\\TypeLib\\$libid" "$html_help_key"
  check "no file of the package is left" files_absent
  check "the IVI folders stay" ivi_folders_kept
  check "the driver's ProgID is unregistered" eval '! key_exists "$progid"'
  check "the driver's class is unregistered" eval '[ -z "$clsid" ] || ! key_exists "HKCR\\CLSID\\$clsid"'
  check "no software module QORBRTDSimulator in the master store" [ "$(module_count)" = 0 ]
  check "no add/remove programs entry" [ -z "$(arp_entries)" ]
  check "the type library's registration, its help folder with it, is gone" \
    eval '! key_exists "HKCR\\TypeLib\\$libid"'
  check "HTML Help no longer names the help file" html_help_absent
  reg_batch
}
# The user's own changes after the install: a physical name of theirs on the driver's
# module (as README's "Configuration store" shows) and a module of another driver added
# after it. The store as it then is becomes the one whose other entries must stay.
user_line='PhysicalName Channel!!CH1 = Supply'
user_changes() {
  sed -i "/^\[SoftwareModule QORBRTDSimulator\]\$/a $user_line" "$master" &&
    printf '[SoftwareModule UserDMM]\nPrefix = UserDMM\n' >>"$master" &&
    grep -qxF "$user_line" "$master" || give_up "cannot add the user's entries to the store"
  cp "$master" "$scratch/store.before"
}
# section KIND NAME: the lines of the store's section, without its header.
section() {
  awk -v head="[$1 $2]" '$0 == head { on = 1; next } /^\[/ { on = 0 } on' "$master"
}
session_module() { section DriverSession RtdBench | sed -n 's/^SoftwareModule *= *//p'; }
line_of() { grep -nxF "$1" "$master" | head -n 1 | cut -d: -f1; }
# The module changed in place: it still stands before the user's module added after it,
# the user's physical name on it stays, and the user's session holds it.
kept_in_place() {
  check "the software module was changed in place: it stands before the module added after it" \
    eval '[ -n "$(line_of "[SoftwareModule UserDMM]")" ] &&
          [ "$(line_of "[SoftwareModule QORBRTDSimulator]")" -lt "$(line_of "[SoftwareModule UserDMM]")" ]'
  check "the user's physical name on the module stays" \
    eval 'section SoftwareModule QORBRTDSimulator | grep -qxF "$user_line"'
  check "the user's session holds the module" [ "$(session_module)" = QORBRTDSimulator ]
}
# After the final uninstall: the user's session and logical name stay, the session holds
# no module.
released_state() {
  check "the user's session stays" grep -qxF '[DriverSession RtdBench]' "$master"
  check "its logical name stays" eval 'section LogicalName RTD | grep -qx "Session *= *RtdBench"'
  check "the session holds no module" [ -z "$(session_module)" ]
}
file_version() { "$QORB_PYTHON" -c 'import sys; sys.path.insert(0, sys.argv[1]); import pe_version
print(pe_version.read_version(sys.argv[2])[0])' "$root/package" "$1"; }
# No key below HKLM\Software\Classes (HKCR) names the driver any more, but for the
# installer's own records of the product (Classes\Installer).
no_com_registration() {
  local text
  text=$(reg_read 'HKLM\Software\Classes') || { echo "cannot export HKLM\\Software\\Classes" >&2; return 1; }
  ! awk '/^\[/ { key = $0; own = index($0, "\\Software\\Classes\\Installer") > 0 }
         !own && tolower($0) ~ /qorbrtdsimulator/ { print "left: " key " " $0 }' <<<"$text" |
    head -n 12 | grep . >&2
}
# run_command RUN ACTION [PACKAGE]: the registration program as ACTION runs it in RUN
# (package_runs.py reads the command from PACKAGE's tables), with the installed program and
# DLL, as the installer would run it; its output in $scratch/program.N.out.
program_runs=0
run_command() {
  local args out
  args=$("$QORB_PYTHON" "$here/package_runs.py" "${3:-$package}" "$1" "$2") ||
    { echo "$2 runs no command in a $1" >&2; return 1; }
  program_runs=$((program_runs + 1))
  out=$scratch/program.$program_runs.out
  echo "  ($1) $2: QORBRTDSimulatorRegister $args" >"$out"
  # shellcheck disable=SC2086  # the arguments are plain words
  "$root/tools/wine-program.sh" "$ivi/Drivers/QORBRTDSimulator/QORBRTDSimulatorRegister.exe" $args \
    "$(win_path "$ivi/Bin/QORBRTDSimulator.dll")" >>"$out" 2>&1 || { tr -d '\r' <"$out" >&2; return 1; }
}
registered() { key_exists "$progid"; }
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
# put_files FROM: the driver DLL and registration program of the folder FROM (laid out as
# the IVI root) put in place, as the installer's file steps and their rollback do; the
# first call saves the ones in place to $scratch/older.
driver_files=(Bin/QORBRTDSimulator.dll Drivers/QORBRTDSimulator/QORBRTDSimulatorRegister.exe)
put_files() {
  local f
  if [ ! -d "$scratch/older" ]; then
    for f in "${driver_files[@]}"; do
      mkdir -p "$scratch/older/${f%/*}" && cp "$ivi/$f" "$scratch/older/$f" || give_up "cannot save $f"
    done
  fi
  for f in "${driver_files[@]}"; do cp "$1/$f" "$ivi/$f" || give_up "cannot put $f in place"; done
}
# snapshot NAME: HKLM\Software and HKCU\Software (their 32-bit views, Wow6432Node, among
# them) exported to $scratch/registry.NAME.
snapshot() {
  local status
  reg_batch 'HKLM\Software' 'HKCU\Software'
  { reg_read 'HKLM\Software' && reg_read 'HKCU\Software'; } >"$scratch/registry.$1"
  status=$?
  reg_batch
  return $status
}
# The snapshots before and after, compared key by key and value by value, but for what the
# installer keeps of its own (Installer, its rollback and folder records) and Wine's own
# bookkeeping that any program run changes (its fonts, and the session's system parameters
# that the first program with windows writes, kept in memory only, which a prefix whose
# server started again for the machine's image has not written yet). (Wine's msiexec leaves the empty keys
# Classes\Installer\Features, Products and UpgradeCodes, which Windows has from the start.)
registry_as_before() {
  "$QORB_PYTHON" - "$scratch/registry.before" "$scratch/registry.after" <<'PY'
import re, sys
OWN = re.compile(r"^\[HKEY_(LOCAL_MACHINE|CURRENT_USER)\\Software\\(Wow6432Node\\)?"
                 r"(Microsoft\\Windows\\CurrentVersion\\Installer|Microsoft\\Installer|Classes\\Installer|"
                 r"Wine\\(Fonts|MSI|Temporary System Parameters))", re.I)
def entries(path):
    result, key = set(), None
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("["):
            key = line
            result.add(key)
        elif key and line and not OWN.match(key):
            result.add(key + " " + line)
    return {e for e in result if not OWN.match(e)}
before, after = entries(sys.argv[1]), entries(sys.argv[2])
for e in sorted(before - after)[:20]:
    print("gone:  " + e, file=sys.stderr)
for e in sorted(after - before)[:20]:
    print("added: " + e, file=sys.stderr)
sys.exit(0 if before == after else 1)
PY
}
driver_clsid() { reg_export "$progid\\CLSID" 2>/dev/null | sed -n 's/^@="\({.*}\)"$/\1/p'; }
# The help file: installed in the driver's own folder, whose path the type library's
# registration names as its help folder (HELPDIR) and HTML Help's list of help files names
# for the bare file name the error information gives.
libid=$(sed -n 's/^#define QORB_UUID_LIBRARY  *\([0-9A-F-]*\)$/{\1}/p' "$root/com/driver_guids.h")
help_dir=$ivi/Drivers/QORBRTDSimulator
html_help_key='HKLM\Software\Microsoft\Windows\HTML Help'
# reg_value KEY SECTION NAME: the value NAME ("@" for the default) of the key SECTION
# (its path as the export of KEY writes it, after the root; "*" matches any text) in that
# export, unescaped.
reg_value() {
  reg_read "$1" 2>/dev/null | "$QORB_PYTHON" -c '
import fnmatch, sys
section, name = sys.argv[1].lower(), sys.argv[2]
current = None
for line in sys.stdin:
    line = line.rstrip("\n")
    if line.startswith("["):
        current = line[1:-1].split("\\", 1)[-1].lower()
    elif current is not None and fnmatch.fnmatchcase(current, section) and \
            line.startswith(("@=" if name == "@" else "\"%s\"=" % name)):
        value = line.split("=", 1)[1]
        print(value[1:-1].replace("\\\\", "\\") if value.startswith("\"") else value)' "$2" "$3"
}
same_folder() { local win; win=$(reg_value "$@") && [ -n "$win" ] && [ "$(unix_path "$win")" -ef "$help_dir" ]; }
# The version key is named in hexadecimal (3.13 is "3.d"): any version of the library.
help_dir_registered() { same_folder "HKCR\\TypeLib\\$libid" "TypeLib\\$libid\\*\\HELPDIR" @; }
html_help_registered() { same_folder "$html_help_key" 'Software\Microsoft\Windows\HTML Help' QORBRTDSimulator.chm; }
# No such value, the key gone or without it; a registry that cannot be read fails.
html_help_absent() {
  local text status
  text=$(reg_read "$html_help_key"); status=$?
  [ "$status" = 3 ] || { [ "$status" = 0 ] && ! grep -qF '"QORBRTDSimulator.chm"=' <<<"$text"; }
}
version_of() { basename "$1" | sed -n 's/^QORBRTDSimulator-\(.*\)-x64\.msi$/\1/p'; }
version=$(version_of "$package")
next_version=$(version_of "$next_package")
here=$(cd "$(dirname "$0")" && pwd)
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
    check "the store's other entries kept, the user's session that held the module among them, without it" \
      others_kept released
    released_state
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
  repair)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    user_changes
    # As add/remove programs' "Repair" asks on Windows (Wine's msiexec takes no /fvomus
    # with a package's path).
    check "a repair (REINSTALL=ALL REINSTALLMODE=vomus) succeeds" \
      msi /i "$(win_path "$package")" REINSTALL=ALL REINSTALLMODE=vomus || show_log
    installed_state "$version"
    kept_in_place
    check "a session by the logical name" logical_session
    ;;
  upgrade)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    user_changes
    check "the next version installs over this one" install "$next_package" || show_log
    # Under Wine the older version's uninstall is a final one (below): the user's session
    # lets go of the module.
    installed_state "$next_version" released
    check "the DLL in Bin is the next version's" [ "$(file_version "$ivi/Bin/QORBRTDSimulator.dll")" = "$next_version" ]
    check "a session by the logical name" logical_session
    echo "skip [$case] the module changed in place: Wine's msiexec removes the older version as" \
      "'msiexec /qn /i CODE REMOVE=ALL', without UPGRADINGPRODUCTCODE (case upgrade_in_place)"
    clsid=$(driver_clsid)
    check "uninstalling the next version" uninstall "$next_package" || show_log
    removed_state
    released_state
    ;;
  upgrade_in_place)
    # The upgrade as Windows Installer runs it: the older version's uninstall with
    # UPGRADINGPRODUCTCODE naming the newer version, then the newer version's install.
    layout
    install "$package" || { show_log; give_up "install failed"; }
    user_changes
    check "the older version's uninstall inside an upgrade succeeds" \
      msi /x "$(win_path "$package")" UPGRADINGPRODUCTCODE="$(product_code "$next_package")" || show_log
    check "it leaves the software module" [ "$(module_count)" = 1 ]
    check "the next version installs" install "$next_package" || show_log
    installed_state "$next_version"
    check "the DLL in Bin is the next version's" [ "$(file_version "$ivi/Bin/QORBRTDSimulator.dll")" = "$next_version" ]
    kept_in_place
    check "a session by the logical name" logical_session
    ;;
  uninstall_no_program)
    # The package's own action meets the failure: it must not fail the uninstall.
    layout
    install "$package" || { show_log; give_up "install failed"; }
    rm -f "$ivi/Drivers/QORBRTDSimulator/QORBRTDSimulatorRegister.exe" || give_up "cannot delete the program"
    check "uninstall succeeds" uninstall "$package" || show_log
    check "the log says the program could not be started, as a warning" \
      log_says "QORBRTDSimulator: warning: cannot start "
    check "no file of the package is left" files_absent
    check "no add/remove programs entry" [ -z "$(arp_entries)" ]
    ;;
  uninstall_store_unreadable|uninstall_store_not_writable|uninstall_dll_deleted|uninstall_no_ivi_c_shared|uninstall_no_config_server)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    clsid=$(driver_clsid)
    case ${case#uninstall_} in
      store_unreadable)
        # A folder where the store file should be: no server can read it.
        mv "$master" "$scratch/store.moved" && mkdir "$master" || give_up "cannot spoil the store"
        said="the software module QORBRTDSimulator was not removed" ;;
      store_not_writable)
        # Read-only: Wine refuses to replace it, whoever runs it.
        chmod a-w "$master" || give_up "cannot make the store read-only"
        said="the software module QORBRTDSimulator was not removed" ;;
      dll_deleted)
        rm -f "$ivi/Bin/QORBRTDSimulator.dll" || give_up "cannot delete the DLL"
        said="the driver DLL could not unregister itself" ;;
      no_ivi_c_shared)
        # The IVI Shared Components' C part uninstalled first: the driver still loads and
        # takes its own registration away.
        rm -f "$ivi/Bin/IviCShared_64.dll" || give_up "cannot remove IviCShared_64.dll"
        said="unregistered the COM server" ;;
      no_config_server)
        "$root/tools/wine-program.sh" regsvr32 /s /u "$(win_path "$ivi/Bin/IviConfigServerStandIn.dll")" \
          >/dev/null 2>&1 || give_up "cannot unregister the Configuration Server"
        said="no IVI Configuration Server is registered" ;;
    esac
    [ -d "$master" ] || cp "$master" "$scratch/store.spoilt" || give_up "cannot copy the store"
    check "uninstall succeeds" uninstall "$package" || show_log
    check "the log says: $said" log_says "$said"
    reg_batch 'HKLM\Software\Classes' "HKCR\\CLSID\\$clsid" "$uninstall_key"
    check "no COM registration of the driver is left" no_com_registration
    check "the driver's class is unregistered" eval '[ -n "$clsid" ] && ! key_exists "HKCR\\CLSID\\$clsid"'
    check "no file of the package is left" files_absent
    check "no add/remove programs entry" [ -z "$(arp_entries)" ]
    reg_batch
    case ${case#uninstall_} in
      store_not_writable)
        check "the store is as the uninstall found it" cmp -s "$scratch/store.spoilt" "$master" ;;
      dll_deleted|no_ivi_c_shared)
        check "no software module QORBRTDSimulator in the master store" [ "$(module_count)" = 0 ]
        released_state ;;
    esac
    ;;
  rollback_repair)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    user_changes
    # A repair that failed after its registration step: that step ran, then its rollback.
    check "a repair's registration step" run_command repair RegisterDriver
    check "a repair's rollback" run_command repair RegisterDriverRollback
    check "the driver's ProgID stays registered" registered
    check "one software module QORBRTDSimulator" [ "$(module_count)" = 1 ]
    kept_in_place
    check "a session by the logical name" logical_session
    # An uninstall that failed after its registration step: registered again.
    check "an uninstall's registration step" run_command "final uninstall" UnregisterDriver
    check "an uninstall's rollback" run_command "final uninstall" UnregisterDriverRollback
    check "the driver's ProgID is registered again" registered
    check "one software module QORBRTDSimulator again" [ "$(module_count)" = 1 ]
    ;;
  rollback_first_install)
    layout
    # A first install that failed after its registration step, the latest a failure can
    # come (InstallFinalize): registration and module made, then the rollback.
    install "$package" || { show_log; give_up "install failed"; }
    check "a first install's rollback" run_command "first install" RegisterDriverRollback
    check "the driver's ProgID is unregistered" eval '! registered'
    check "no COM registration of the driver is left" no_com_registration
    check "no software module QORBRTDSimulator" [ "$(module_count)" = 0 ]
    released_state
    ;;
  rollback_upgrade)
    layout
    install "$package" || { show_log; give_up "install failed"; }
    user_changes
    msiextract -C "$scratch/next" "$next_package" >/dev/null || give_up "cannot extract $next_package"
    # An upgrade as the installer runs it, up to its registration step: the older version's
    # uninstall, the newer version's files, its registration.
    check "the older version's uninstall in an upgrade" run_command "upgrade uninstall" UnregisterDriver
    check "it leaves the software module" [ "$(module_count)" = 1 ]
    put_files "$scratch/next/IVI"
    check "the newer version's registration" run_command "upgrade install" RegisterDriver "$next_package"
    # It failed after that step: the newer version's rollback ...
    check "the newer version's rollback" run_command "upgrade install" RegisterDriverRollback "$next_package"
    check "its COM registration is taken back" eval '! registered'
    check "the software module stays" [ "$(module_count)" = 1 ]
    kept_in_place
    # ... then the older version's files are put back, and its uninstall's rollback runs.
    put_files "$scratch/older"
    check "the older version's uninstall rollback" run_command "upgrade uninstall" UnregisterDriverRollback
    check "the driver's ProgID is registered again" registered
    check "one software module QORBRTDSimulator" [ "$(module_count)" = 1 ]
    kept_in_place
    check "the DLL in Bin is this version's" [ "$(file_version "$ivi/Bin/QORBRTDSimulator.dll")" = "$version" ]
    check "a session by the logical name" logical_session
    ;;
  older_dll)
    layout
    # The same publisher's older version, copied into Bin by hand (the manual route).
    older=$(echo "$version" | awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3 - 1, $4 }')
    "$QORB_PYTHON" "$root/package/pe_version.py" stamp "$dist/QORBRTDSimulator.dll" \
      "$ivi/Bin/QORBRTDSimulator.dll" "$older" || give_up "cannot make the older DLL"
    check "install succeeds" install "$package" || show_log
    check "the DLL in Bin is the package's" cmp -s "$dist/QORBRTDSimulator.dll" "$ivi/Bin/QORBRTDSimulator.dll"
    check "a session by the logical name" logical_session
    ;;
  registry_kept)
    layout
    snapshot before || give_up "cannot read the registry"
    install "$package" || { show_log; give_up "install failed"; }
    check "uninstall succeeds" uninstall "$package" || show_log
    snapshot after || give_up "cannot read the registry"
    check "HKLM\\Software and HKCU\\Software are as before, but for the installer's own records" \
      registry_as_before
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
    # After the layout, whose image brings the registry of the prefix it was made in.
    layout
    headless_display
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
