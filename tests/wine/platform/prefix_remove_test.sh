#!/usr/bin/env bash
# prefix_remove_test.sh WINE_PREFIX_TOOL TEST_PREFIX_TOOL BASE STANDIN SCRATCH:
# `wine-prefix.sh remove` ends Wine's own processes of a prefix and no other program, takes
# the prefix away with its socket folder, and removes only a prefix that it is given by name
# or that the project made. Wine runs in a run folder that TEST_PREFIX_TOOL makes in BASE
# (this script is called again inside it, to play both Wine cases in copies of the run's
# prefix); `ensure` runs with the stand-ins of STANDIN for Wine; SCRATCH holds folders that
# the project did not make. The Wine cases, the table and the cases of `ensure` go side by
# side, and so do the cases of the table: each has folders of its own.
# The table of `remove` cases takes a Wine prefix only on strong evidence and refuses the
# names that would take more than the prefix, saying why: also one with a mount inside (in a
# mount namespace of its own, skipped, saying so, where the system makes none), and one
# whose lock another run holds (`stop` too); a ".." is taken as the system takes it; a
# failed removal fails. The run's own prefix, locked by its run, is "in use".
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/marked_programs.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

# alive PID: the process runs (a zombie has ended).
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# marked: the processes started with this run's mark in their environment, which only
# the Wine commands below are given.
marked() { marked_by "QORB_REMOVE_TEST=$mark"; }

# play TOOL HOW COPY, in a run folder (WINEPREFIX), in a shell of its own: COPY, a linked
# copy of the run's prefix, gets a wineserver of the test's own, a Wine program, and a
# `sleep` that names the prefix. With "orphans" the server is killed and the program
# stopped, so that no server ends it: only remove can. Then remove the copy.
play() {
  local tool=$1 how=$2 server program='' pid sockets wine_processes
  mark="$$.$BASHPID.$RANDOM" sleeper= copy=$3
  # What this case started ends with it, whatever remove left.
  trap '{ kill -9 $(marked) $sleeper; wait $sleeper; } 2>/dev/null; rm -rf -- "$copy"' EXIT
  # The copy: its own lock and socket folder, not links to the run's.
  cp -al -- "$WINEPREFIX" "$copy" && rm -f -- "$copy/.qorb-lock" "$copy/wineserver" ||
    fail "cannot copy the run's prefix ($how)"
  export WINEPREFIX=$copy
  QORB_REMOVE_TEST=$mark wineserver -f -p </dev/null >/dev/null 2>&1 &
  server=$!
  QORB_REMOVE_TEST=$mark wine ping -n 600 127.0.0.1 </dev/null >/dev/null 2>&1 &
  program=$(marked_ping "QORB_REMOVE_TEST=$mark")
  [ -n "$program" ] || fail "the Wine program did not start within 60 s ($how)"
  sockets=$(cat "$WINEPREFIX/wineserver" 2>/dev/null)
  env WINEPREFIX="$WINEPREFIX" sleep 600 </dev/null >/dev/null 2>&1 &
  sleeper=$!
  if [ "$how" = orphans ]; then
    kill -STOP "$program"
    kill -9 "$server"
    wait "$server" 2>/dev/null
  fi
  wine_processes=$(marked)

  "$tool" remove "$WINEPREFIX" || fail "wine-prefix.sh remove exited $? ($how)"
  [ -e "$WINEPREFIX" ] && fail "the prefix is still there: $WINEPREFIX ($how)"
  case $sockets in
    wine-?*) [ -e "${TMPDIR:-/tmp}/$sockets" ] && fail "its socket folder is still there ($how)" ;;
  esac
  for pid in $wine_processes; do
    alive "$pid" && fail "Wine's process $pid ($(cat "/proc/$pid/comm")) of the prefix still runs ($how)"
  done
  alive "$sleeper" || fail "the sleep that names the prefix was ended ($how)"
  echo "$how: the prefix, its socket folder and Wine's $(echo $wine_processes | wc -w) processes are gone; the sleep runs on"
}

# --play TOOL SCRATCH, in a run folder: the run's prefix, whose lock its run holds, is
# refused as in use; then both cases at once, each in a copy of its own.
if [ "${1:-}" = --play ]; then
  tool=$2
  . "$(dirname "$tool")/wine-env.sh"
  "$tool" remove "$WINEPREFIX" 2>"$3/in-use.err" && fail "remove took the prefix its run holds"
  grep -q 'in use' "$3/in-use.err" || fail "remove of the prefix its run holds does not say 'in use': $(cat "$3/in-use.err")"
  [ -f "$WINEPREFIX/system.reg" ] || fail "a refused remove took something of the run's prefix"
  echo "the run's own prefix: kept, in use"
  play "$tool" orphans "$3/play-orphans" &
  orphans=$!
  play "$tool" running "$3/play-running" &
  running=$!
  wait $orphans || fail "the case 'orphans' failed"
  wait $running || fail "the case 'running' failed"
  exit 0
fi

tool=$1 test_prefix=$2 base=$3 standin=$4 scratch=$5
rm -rf "$scratch" && mkdir -p "$scratch/bin" && scratch=$(cd "$scratch" && pwd) || fail "cannot make $scratch"
jobs_started=()
trap 'kill "${jobs_started[@]}" 2>/dev/null; wait; rm -rf "$scratch"' EXIT
# started NAME: the last job started, to be waited for under NAME.
declare -A job_names
started() { jobs_started+=($!); job_names[$!]=$1; }

# The Wine cases take longest: they start first.
"$test_prefix" "$base" "$here/prefix_remove_test.sh" --play "$tool" "$scratch" </dev/null &
started "the Wine cases"

# A user's prefix that only an exported WINEPREFIX names, and a folder named on the command
# line that is no Wine prefix: both stay whole, with the reason.
users=$scratch/users-prefix plain=$scratch/plain
mkdir -p "$users/dosdevices" "$plain" || fail "cannot make folders in $scratch"
echo "WINE REGISTRY Version 2" >"$users/system.reg"
echo "WINE REGISTRY Version 2" >"$users/user.reg"
echo "a user's file" >"$plain/notes.txt"
WINEPREFIX=$users "$tool" remove 2>"$scratch/refusal" && fail "a bare remove removed $users, named only by WINEPREFIX"
grep -qF "$users" "$scratch/refusal" && grep -q 'not made' "$scratch/refusal" ||
  fail "a bare remove's refusal does not say why: $(cat "$scratch/refusal")"
echo "kept: $(cat "$scratch/refusal")"
"$tool" remove "$plain" 2>"$scratch/refusal" && fail "remove DIR removed $plain, which is no Wine prefix"
echo "kept: $(cat "$scratch/refusal")"
[ -f "$users/system.reg" ] && [ -f "$plain/notes.txt" ] || fail "a refused remove took something"

# prefix_like DIR: what every Wine prefix holds.
prefix_like() { mkdir -p "$1/dosdevices" "$1/drive_c" && echo WINE >"$1/system.reg" && echo WINE >"$1/user.reg"; }
# The cases: each makes its folders in $case_dir and runs remove (its standard error in
# $case_dir.err, its status returned); the table says what must stay, and the reason.
case_system_reg_only() { mkdir -p "$case_dir/p" && echo backup >"$case_dir/p/system.reg" && "$tool" remove "$case_dir/p"; }
case_empty_dosdevices() { mkdir -p "$case_dir/p/dosdevices" && echo a >"$case_dir/p/notes" && "$tool" remove "$case_dir/p"; }
case_mark_only() {
  mkdir -p "$case_dir/p" && printf '%s\n%s\n' "$case_dir/p" "$(stat -c '%d %i' "$case_dir/p")" >"$case_dir/p/.qorb-made" &&
    WINEPREFIX=$case_dir/p "$tool" remove
}
case_newline() { prefix_like "$case_dir/p" && mkdir -p "$case_dir/p"$'\n' && "$tool" remove "$case_dir/p"$'\n'; }
case_sibling_lock() { prefix_like "$case_dir/p" && echo "a user's" >"$case_dir/p.lock" && "$tool" remove "$case_dir/p"; }
case_symbolic_link() { prefix_like "$case_dir/p" && ln -s p "$case_dir/link" && "$tool" remove "$case_dir/link"; }
case_current_folder() { prefix_like "$case_dir/p" && (cd "$case_dir/p" && "$tool" remove .); }
case_home() { prefix_like "$case_dir/p" && HOME=$case_dir/p "$tool" remove "$case_dir/p"; }
case_holds_home() { prefix_like "$case_dir/p" && mkdir "$case_dir/p/me" && HOME=$case_dir/p/me "$tool" remove "$case_dir/p"; }
case_rm_fails() {
  prefix_like "$case_dir/p" && mkdir -p "$case_dir/bin" && printf '#!/bin/sh\nexit 1\n' >"$case_dir/bin/rm" &&
    chmod +x "$case_dir/bin/rm" && PATH=$case_dir/bin:$PATH "$tool" remove "$case_dir/p"
}
case_dotdot() {
  mkdir -p "$case_dir/a/b" && ln -s a/b "$case_dir/lnk" && prefix_like "$case_dir/a/p2" && prefix_like "$case_dir/p2" &&
    "$tool" remove "$case_dir/lnk/../p2"
}
# mounted WHAT ON CMD...: CMD run in a mount namespace of its own where WHAT is bound on ON.
mounted() {
  unshare -rm sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' - "$@"
}
case_mount_inside() {
  prefix_like "$case_dir/p" && mkdir -p "$case_dir/p/drive_c/data" "$case_dir/users" &&
    echo "a user's" >"$case_dir/users/file" &&
    mounted "$case_dir/users" "$case_dir/p/drive_c/data" "$tool" remove "$case_dir/p"
}
case_mount_at() { prefix_like "$case_dir/p" && mounted "$case_dir/p" "$case_dir/p" "$tool" remove "$case_dir/p"; }
# locked CMD...: CMD run while another process holds the lock of $case_dir/p.
locked() {
  local holder status give_up
  (. "$(dirname "$tool")/wine-env.sh" && qorb_lock 8 "$case_dir/p" && : >"$case_dir/held" && exec sleep 60) \
    </dev/null >/dev/null 2>&1 &
  holder=$!
  give_up=$((SECONDS + 30))
  until [ -e "$case_dir/held" ] || [ $SECONDS -ge $give_up ]; do sleep 0.05; done
  [ -e "$case_dir/held" ] || { kill $holder; echo "the lock was never taken" >&2; return 99; }
  "$@"
  status=$?
  kill $holder
  wait $holder 2>/dev/null
  return $status
}
case_locked() { prefix_like "$case_dir/p" && locked "$tool" remove "$case_dir/p"; }
case_stop_locked() { prefix_like "$case_dir/p" && WINEPREFIX=$case_dir/p locked "$tool" stop; }
# case | status (0 or fail) | what stays ("-" for nothing but what the case kept) | what goes | the reason said
table=(
  "system_reg_only|fail|p/system.reg|-|not a Wine prefix"
  "empty_dosdevices|fail|p/notes|-|not a Wine prefix"
  "mark_only|fail|p/.qorb-made|-|not a Wine prefix"
  "newline|fail|p/system.reg|-|line feed"
  "sibling_lock|0|p.lock|p|-"
  "symbolic_link|fail|p/system.reg|-|symbolic link"
  "current_folder|fail|p/system.reg|-|current folder"
  "home|fail|p/system.reg|-|it is or holds HOME"
  "holds_home|fail|p/system.reg|-|it is or holds HOME"
  "rm_fails|fail|p/system.reg|-|could not remove all of"
  "dotdot|0|p2/system.reg|a/p2|-"
  "mount_inside|fail|users/file|-|p/drive_c/data)"
  "mount_at|fail|p/system.reg|-|it is or holds a mount point"
  "locked|fail|p/system.reg|-|in use"
  "stop_locked|fail|p/system.reg|-|in use"
)
# A mount namespace of its own, where the system makes one for this user.
if ! unshare -rm true 2>/dev/null; then
  echo "skipped: remove with a mount inside or at the prefix: this system makes no private mount namespace here (unshare -rm)"
  for row in "${!table[@]}"; do [[ ${table[row]} == mount_* ]] && unset "table[row]"; done
fi
# check_row ROW: the table's case ROW played and checked.
check_row() {
  local name want stays goes reason status
  IFS='|' read -r name want stays goes reason <<<"$1"
  case_dir=$scratch/case-$name
  mkdir -p "$case_dir" || fail "cannot make $case_dir"
  "case_$name" 2>"$case_dir.err" </dev/null
  status=$?
  if [ "$want" = 0 ]; then
    [ $status -eq 0 ] || fail "remove, $name: exited $status: $(cat "$case_dir.err")"
  else
    [ $status -ne 0 ] || fail "remove, $name: exited 0"
    grep -qF -- "$reason" "$case_dir.err" || fail "remove, $name: no '$reason' in: $(cat "$case_dir.err")"
  fi
  [ -e "$case_dir/$stays" ] || fail "remove, $name: $stays was taken"
  [ "$goes" = - ] || [ ! -e "$case_dir/$goes" ] || fail "remove, $name: $goes is still there"
  echo "remove, $name: exit $status; $stays kept; $(head -c 200 "$case_dir.err")"
}
for row in "${table[@]}"; do
  check_row "$row" &
  started "remove, ${row%%|*}"
done

# ensure, with stand-ins for Wine: a prefix it makes at the project's own place (--own) is
# marked, and a bare remove takes it; one it makes where the user chose, or one that was
# there (a user's), it only prepares, and a bare remove keeps it.
ensure_cases() {
  for name in wine wineboot wineserver winepath; do cp "$standin" "$scratch/bin/$name" || exit 1; done
  export STANDIN_PLAN=ok STANDIN_CALLS=$scratch/calls
  made=$scratch/new-prefix
  PATH=$scratch/bin:$PATH WINEPREFIX=$made "$tool" ensure --own || fail "ensure failed for a new prefix"
  [ -f "$made/.qorb-made" ] || fail "ensure did not mark the prefix it made"
  calls=$(wc -l <"$STANDIN_CALLS")
  [ "$(tail -n 1 "$STANDIN_CALLS")" = wineserver ] || fail "ensure did not stop the server it made the prefix with"
  PATH=$scratch/bin:$PATH WINEPREFIX=$made "$tool" ensure --own || fail "ensure failed for a ready prefix"
  [ "$(wc -l <"$STANDIN_CALLS")" = "$calls" ] || fail "ensure ran Wine for a ready prefix: $(tail -n +$((calls + 1)) "$STANDIN_CALLS" | paste -sd ' ')"
  # A copy of it is not "made": a bare remove keeps it.
  cp -a "$made" "$scratch/copy" || fail "cannot copy $made"
  prefix_like "$scratch/copy"
  PATH=$scratch/bin:$PATH WINEPREFIX=$scratch/copy "$tool" remove 2>"$scratch/refusal" && fail "a bare remove removed a copy of a prefix ensure made"
  grep -q 'not made at this place' "$scratch/refusal" || fail "a bare remove of a copy does not say why: $(cat "$scratch/refusal")"
  [ -f "$scratch/copy/system.reg" ] || fail "a bare remove took something of a copy"
  prefix_like "$made"
  PATH=$scratch/bin:$PATH WINEPREFIX=$made "$tool" remove || fail "a bare remove refused a prefix ensure made"
  [ -e "$made" ] && fail "a bare remove left the prefix ensure made"
  chosen=$scratch/chosen-prefix
  PATH=$scratch/bin:$PATH WINEPREFIX=$chosen "$tool" ensure || fail "ensure failed for a prefix the user chose"
  [ -f "$chosen/.qorb-ready" ] || fail "ensure did not make $chosen"
  [ -e "$chosen/.qorb-made" ] && fail "ensure marked a prefix at a place the user chose as made"
  PATH=$scratch/bin:$PATH WINEPREFIX=$chosen "$tool" remove 2>/dev/null && fail "a bare remove removed a prefix at a place the user chose"
  [ -d "$chosen" ] || fail "a bare remove took a prefix at a place the user chose"
  PATH=$scratch/bin:$PATH WINEPREFIX=$users "$tool" ensure --own || fail "ensure failed for a user's prefix"
  [ -f "$users/.qorb-ready" ] || fail "ensure did not prepare $users"
  [ -e "$users/.qorb-made" ] && fail "ensure marked a user's prefix as made"
  PATH=$scratch/bin:$PATH WINEPREFIX=$users "$tool" remove 2>/dev/null && fail "a bare remove removed a user's prefix that ensure prepared"
  [ -f "$users/system.reg" ] || fail "a bare remove took something of a user's prefix that ensure prepared"
  echo "ensure marks the prefixes it makes at the project's places, and only those are removed unnamed"
}
ensure_cases </dev/null &
started "the cases of ensure"

failed=0
for pid in "${jobs_started[@]}"; do
  wait "$pid" || { echo "FAIL: ${job_names[$pid]} (status $?)" >&2; failed=1; }
done
jobs_started=()
exit $failed
