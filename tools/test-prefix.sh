#!/usr/bin/env bash
# test-prefix.sh BASE COMMAND [ARG...]: COMMAND (native) with WINEPREFIX naming a Wine prefix
# made afresh for this run (BASE/run.XXXX: copies of what Wine may rewrite, links to the rest of
# BASE/template, which wineboot made and is made again when Wine changes) and removed after it,
# so a test's registry reaches no user's prefix or other test. A signal reaches COMMAND too; once
# it has ended the run is cleared, whatever comes meanwhile. QORB_SCRATCH_DIR: COMMAND's scratch
# folder, removed with the run. Exit 97: no prefix made. docs/testing.md says more.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: test-prefix.sh BASE COMMAND [ARG...]" >&2; exit 2; }
. "$here/wine-env.sh"

fail() { echo "test-prefix: $*" >&2; exit 97; }

# The Wine that PATH finds: where its launcher is and the version it says.
wine_found() { printf '%s\n%s\n' "$(readlink -f -- "$(type -P wine)")" "$(command wine --version 2>&1)"; }

# Whether BASE/template was made by the Wine installed now: the one PATH found then (.qorb-wine),
# and the time of the wine.inf it read then (.update-timestamp, ending in CR LF) and reads now.
template_current() {
  local t=$base/template inf made
  { [ -f "$t/.qorb-ready" ] && read -r inf <"$t/.qorb-wine-inf" && read -r made <"$t/.update-timestamp"; } 2>/dev/null ||
    return 1
  [ -n "$inf" ] && [ "$(stat -L -c %Y -- "$inf" 2>/dev/null)" = "${made%$'\r'}" ] &&
    [ "$(cat "$t/.qorb-wine" 2>/dev/null)" = "$(wine_found)" ]
}

# make_template NEW: a new template, made by wineboot, with what made it: the Wine that PATH
# finds, and the wine.inf it reads (asked of Wine in NEW: Windows paths start at Z:).
make_template() {
  local new=$1 data inf
  WINEPREFIX=$new "$here/wine-prefix.sh" ensure --own || return 1
  # Menu entries are not made in test prefixes (WINEDLLOVERRIDES): nor tried at each start.
  # One Wine start for both steps: each costs seconds on a busy machine.
  data=$(WINEPREFIX=$new wine cmd /c 'reg delete HKLM\Software\Microsoft\Windows\CurrentVersion\RunServices /v winemenubuilder /f >nul 2>&1 & echo %WINEDATADIR%' </dev/null 2>/dev/null | tr -d '\r')
  data=${data#'\??\'} && data=${data#[Zz]:} && inf=${data//\\//}/wine.inf
  [ -f "$inf" ] || inf=$(dirname "$(type -P wine)")/../share/wine/wine.inf
  wine_stop_prefix "$new"; wine_remove_sockets "$new"
  [ -f "$inf" ] || { echo "test-prefix: cannot tell which wine.inf Wine reads" >&2; return 1; }
  realpath -- "$inf" >"$new/.qorb-wine-inf" && wine_found >"$new/.qorb-wine"
}

# ensure_template: BASE/template current, and a shared lock on BASE held on descriptor 9 for
# the copy. It is made again under the exclusive lock, in a folder of its own renamed when
# whole, so that a run killed meanwhile leaves no half prefix that looks ready.
ensure_template() {
  qorb_lock 9 "$base" -s -w 900 || fail "$base/template stayed busy"
  template_current && return 0
  flock -x -w 900 9 || fail "$base/template stayed busy"
  if ! template_current; then
    [ -f "$base/template/.qorb-ready" ] &&
      echo "test-prefix: Wine changed since $base/template was made: making it again" >&2
    local new=$base/template.new old=$base/template.old
    wine_remove_prefix "$new" 9>&-
    make_template "$new" 9>&- || fail "cannot make a template prefix in $new"
    rm -rf -- "$old" && { [ ! -e "$base/template" ] || mv -T -- "$base/template" "$old"; } &&
      mv -T -- "$new" "$base/template" || fail "cannot put $new in the place of $base/template"
    # Nothing ran in it: removing it unlinks files that runs may still hold, and writes none.
    rm -rf -- "$old"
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

# clone DIR: a prefix like the template: images under drive_c/windows hard links, the rest
# (which Wine may rewrite in place) copies; not the template's socket folder name, as each
# prefix makes its own, nor its lock file, which would replace the run's own, held one.
clone() {
  local from=$base/template images='.*\.\(dll\|exe\|sys\|drv\|nls\|ocx\|cpl\|acm\|tlb\|ds\|msstyles\)'
  (cd "$from" && tar --exclude=./drive_c/windows --exclude=./wineserver --exclude=./.qorb-lock -cf - .) |
    (cd "$1" && tar -xf -) && cp -al -- "$from/drive_c/windows" "$1/drive_c/" &&
    (cd "$from" && find drive_c/windows -type f ! -iregex "$images" -print0 |
      xargs -0 -r cp -a --parents --remove-destination -t "$1") || return 1
  # A new file, not a write: Wine never updates a run's prefix through the template's links.
  rm -f -- "$1/.update-timestamp" && printf 'disable\n' >"$1/.update-timestamp"
}

qorb_path base "$1" && mkdir -p -- "$base" || exit 97
shift
remove_stale_runs
ensure_template

# The run's folder is locked before it takes a run's name, so no other run can take it for
# a stale one while it is being made.
new=$(mktemp -d "$base/new.XXXXXX") || fail "cannot make a folder in $base"
qorb_lock 7 "$new" -n || fail "cannot lock $new"
run=$base/run.${new##*/new.}
mv -- "$new" "$run" || fail "cannot rename $new"
# The clearing runs to its end: this shell ignores signals from then on, and it clears in a
# session of its own, which a signal to the run's group does not reach (timeout(1) would pass
# it on to the wineserver it waits for); the supervisor ends it should it outlast the run's room.
finish() {
  trap '' TERM INT HUP
  exec 9>&-
  setsid bash -c '. "$1" && wine_remove_prefix "$2"' bash "$here/wine-env.sh" "$run" 7>&- </dev/null
}
trap finish EXIT
# A signal ends the run once COMMAND, which the supervisor signals too, has ended.
trap 'exit 143' TERM; trap 'exit 130' INT; trap 'exit 129' HUP
clone "$run" || fail "cannot copy $base/template to $run"
exec 9>&-

export WINEPREFIX=$run
# A wineserver that stays until the run ends: one started by the first program ends 3 s after
# the last one did, killing a program that a script on a busy machine started just then.
wineserver -p </dev/null >/dev/null 2>&1 7>&- || fail "cannot start a wineserver for $run"
# Its helpers (services, devices) start with the first program and keep its standard handles:
# they start here, on /dev/null, so that they hold no caller's pipe.
wine cmd /c exit 0 </dev/null >/dev/null 2>&1 7>&- || fail "Wine cannot start a program in $run"
export QORB_SCRATCH_DIR=$run
"$@" 7>&-
