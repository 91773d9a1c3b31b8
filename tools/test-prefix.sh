#!/usr/bin/env bash
# test-prefix.sh BASE COMMAND [ARG...]: runs COMMAND (natively) with WINEPREFIX naming a
# Wine prefix of its own, made afresh for this run and removed after it, so that what a
# test writes to the registry never reaches a user's prefix or another test, and every
# test starts from the same registry whatever an earlier run left behind.
# test-prefix.sh --template-from SHARED BASE: makes BASE a base of a test's own whose
# template is SHARED's (made there first where needed), linked: a few hundred links.
# Owns the test prefixes of BASE: their template, the run folders and their clearing. It
# runs under tools/supervisor.py (started here where the caller has none), which owns the
# run's processes and deadline: its SIGTERM reaches COMMAND, and this script, once COMMAND
# has ended, exits and clears the run, whatever signal comes meanwhile.
#
# BASE is a folder of the build tree that holds only such prefixes:
#   BASE/template   a prefix made by wineboot (tools/wine-prefix.sh) and never run in, made
#                   again when the installed Wine changes (a new wine.inf, as every upgrade
#                   brings, or another Wine found on PATH), which Wine would otherwise take
#                   as its cue to update each run;
#   BASE/run.XXXX   one per running command: the template's registry files copied and its
#                   Windows folder linked, with Wine's update of it switched off, since
#                   that update rewrites the linked files in place; so a run costs a
#                   fraction of a second and a few megabytes.
# Locks are flocks on a file inside the folders they guard (qorb_lock), so that each goes
# with its folder: runs copy the template under a shared lock of BASE, and it is replaced
# under the exclusive one; the old one is only
# unlinked, so the files that runs linked stay. Each run holds a lock on its folder, made
# as BASE/new.XXXX and renamed once locked; a run folder whose lock nobody holds was left by
# a run that was killed, and the next run stops its wineserver and removes it.
# COMMAND finds a folder for its scratch files in QORB_SCRATCH_DIR, removed with the run.
# Exit status: COMMAND's; 97 when no prefix could be made.
set -u
here=$(cd "$(dirname "$0")" && pwd)
"$here/supervisor.py" --owned || exec "$here/supervisor.py" "$0" "$@"
usage() {
  echo "usage: test-prefix.sh BASE COMMAND [ARG...] | test-prefix.sh --template-from SHARED BASE" >&2
  exit 2
}
[ $# -ge 2 ] || usage
template_from=
if [ "$1" = --template-from ]; then
  [ $# -eq 3 ] || usage
  template_from=$2
  set -- "$3"
fi
. "$here/wine-env.sh"

fail() { echo "test-prefix: $*" >&2; exit 97; }

# The Wine that PATH finds: where its launcher is and the version it says.
wine_found() { printf '%s\n%s\n' "$(readlink -f -- "$(type -P wine)")" "$(command wine --version 2>&1)"; }

# Whether BASE/template was made by the Wine installed now: by the Wine that PATH found then
# (kept in .qorb-wine) and by the time of the wine.inf that Wine read then (it keeps it in
# .update-timestamp, ending in CR LF) and reads now.
template_current() {
  local t=$base/template inf made
  [ -f "$t/.qorb-ready" ] || return 1
  read -r inf <"$t/.qorb-wine-inf" 2>/dev/null && read -r made <"$t/.update-timestamp" 2>/dev/null ||
    return 1
  [ -n "$inf" ] && [ "$(stat -L -c %Y -- "$inf" 2>/dev/null)" = "${made%$'\r'}" ] &&
    [ "$(cat "$t/.qorb-wine" 2>/dev/null)" = "$(wine_found)" ]
}

# The wine.inf that Wine reads, asked of Wine in the prefix DIR (Windows paths start at Z:).
wine_inf_of() {
  local data inf
  data=$(WINEPREFIX=$1 wine cmd /c echo '%WINEDATADIR%' </dev/null 2>/dev/null | tr -d '\r')
  data=${data#'\??\'}
  inf=$(WINEPREFIX=$1 winepath -u "$data\wine.inf" </dev/null 2>/dev/null)
  [ -f "$inf" ] || inf=$(dirname "$(type -P wine)")/../share/wine/wine.inf
  [ -f "$inf" ] && realpath -- "$inf"
}

# make_template NEW: a new template, made by wineboot, or linked from --template-from's.
make_template() {
  local new=$1 inf
  if [ -n "$template_from" ]; then
    cp -al -- "$template_from/template" "$new" 2>/dev/null || { rm -rf -- "$new"; cp -a -- "$template_from/template" "$new"; }
    # Not a link to SHARED's lock file: a lock of its own.
    rm -f -- "$new/.qorb-lock"
    return
  fi
  WINEPREFIX=$new "$here/wine-prefix.sh" ensure --own || return 1
  # Menu entries are not made in test prefixes (WINEDLLOVERRIDES): nor tried at each start.
  WINEPREFIX=$new wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\RunServices' \
    /v winemenubuilder /f </dev/null >/dev/null 2>&1
  inf=$(wine_inf_of "$new")
  wine_stop_prefix "$new"
  wine_remove_sockets "$new"
  [ -n "$inf" ] || { echo "test-prefix: cannot tell which wine.inf Wine reads" >&2; return 1; }
  printf '%s\n' "$inf" >"$new/.qorb-wine-inf" && wine_found >"$new/.qorb-wine"
}

# ensure_template: BASE/template current, and a shared lock on BASE held on descriptor 9 for
# the copy. It is made again under the exclusive lock: in a folder of its own first,
# renamed when whole, so that a run killed while it was made leaves no half prefix that
# looks ready; the one it replaces is renamed away before it is removed.
ensure_template() {
  qorb_lock 9 "$base" -s -w 900 || fail "$base/template stayed busy"
  template_current && return 0
  flock -x -w 900 9 || fail "$base/template stayed busy"
  if ! template_current; then
    [ -f "$base/template/.qorb-ready" ] &&
      echo "test-prefix: Wine changed since $base/template was made: making it again" >&2
    local new=$base/template.new old
    wine_remove_prefix "$new" 9>&-
    make_template "$new" 9>&- || fail "cannot make a template prefix in $new"
    if [ -e "$base/template" ]; then
      old=$(mktemp -d "$base/template.old.XXXXXX") || fail "cannot make a folder in $base"
      mv -- "$base/template" "$old/" || fail "cannot move $base/template away"
    fi
    mv -- "$new" "$base/template" || fail "cannot rename $new"
    # Nothing ran in it: removing it unlinks files that runs may still hold, and writes none.
    rm -rf -- "$base"/template.old.*
  fi
  flock -s -w 900 9 || fail "$base/template stayed busy"
}

# Run folders of runs that were killed: nobody holds their lock. A new one made a moment ago
# belongs to a run that is about to lock it.
remove_stale_runs() {
  local dir
  for dir in "$base"/run.*/ "$base"/new.*/; do
    dir=${dir%/}
    [ -d "$dir" ] || continue
    [[ ${dir##*/} == new.* ]] && [ -z "$(find "$dir" -maxdepth 0 -mmin +1)" ] && continue
    (qorb_lock 8 "$dir" -n 2>/dev/null && wine_remove_prefix "$dir" 8>&-)
  done
}

# clone DIR: a prefix like the template. Registry files and everything else that Wine may
# rewrite are copied; the images and tables under drive_c/windows are hard links.
clone() {
  local from=$base/template to=$1
  # Not the name of the template's folder for server sockets: each prefix makes its own;
  # nor the template's lock file, which would replace the run's own, held one.
  (cd "$from" && tar --exclude='./drive_c/windows' --exclude='./wineserver' --exclude='./.qorb-lock' -cf - .) |
    (cd "$to" && tar -xf -) || return 1
  (cd "$from" && find drive_c/windows -type d -print0) | (cd "$to" && xargs -0 mkdir -p) || return 1
  (cd "$from" && find drive_c/windows -type f \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' \
     -o -iname '*.drv' -o -iname '*.nls' -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' \
     -o -iname '*.tlb' -o -iname '*.ds' -o -iname '*.msstyles' \) -print0 |
     xargs -0 cp -l --parents -t "$to") || return 1
  (cd "$from" && find drive_c/windows \( -type f -o -type l \) -print0 | while IFS= read -r -d '' f; do
     [ -e "$to/$f" ] || [ -L "$to/$f" ] || printf '%s\0' "$f"; done | xargs -0 -r cp -a --parents -t "$to") ||
    return 1
  # Wine never updates a run's prefix, whatever its time of wine.inf: its update rewrites the
  # linked files in place, under the template and every other run. A new file, not a write.
  rm -f -- "$to/.update-timestamp" && printf 'disable\n' >"$to/.update-timestamp"
}

# use_base DIR: DIR made where needed and named by its absolute path.
use_base() {
  qorb_path base "$1" && mkdir -p -- "$base" || exit 97
}

if [ -n "$template_from" ]; then
  use_base "$template_from"
  ensure_template
  template_from=$base
  # SHARED's shared lock moves to descriptor 6, so that BASE's can take 9 while linking.
  exec 6>&9 9>&-
  use_base "$1"
  ensure_template
  exit 0
fi

use_base "$1"
shift
remove_stale_runs
ensure_template

# The run's folder is locked before it takes a run's name, so no other run can take it for
# a stale one while it is being made.
new=$(mktemp -d "$base/new.XXXXXX") || fail "cannot make a folder in $base"
qorb_lock 7 "$new" -n || fail "cannot lock $new"
run=$base/run.${new##*/new.}
mv -- "$new" "$run" || fail "cannot rename $new"
# The clearing runs to its end: this shell ignores signals from then on, and the clearing
# runs in a session of its own, which a signal to the run's group does not reach (timeout(1)
# there would pass it on to the wineserver it waits for). The supervisor still ends it, with
# all of the run, should it outlast the run's room.
finish() {
  trap '' TERM INT HUP
  exec 9>&-
  setsid bash -c '. "$1" && wine_remove_prefix "$2"' bash "$here/wine-env.sh" "$run" 7>&- </dev/null
}
trap finish EXIT
# A signal (the supervisor's at the deadline) ends the run once COMMAND has ended: COMMAND
# gets it too, from the supervisor.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
clone "$run" || fail "cannot copy $base/template to $run"
exec 9>&-

export WINEPREFIX=$run
# A wineserver that stays until the run ends: one started by the first program would end
# three seconds after the last program of the run did, and a program started just then, as
# a script starts one after another on a busy machine, was killed by its shutdown.
wineserver -p </dev/null >/dev/null 2>&1 7>&- || fail "cannot start a wineserver for $run"
# Its helper processes (services, devices) start with the first program and keep its
# standard handles, which the wineserver holds open: they start here, on /dev/null, so
# that no caller's pipe is held after the program that opened it has ended.
wine cmd /c exit 0 </dev/null >/dev/null 2>&1 7>&- || fail "Wine cannot start a program in $run"
export QORB_SCRATCH_DIR=$run
"$@" 7>&-
