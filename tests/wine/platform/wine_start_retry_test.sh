#!/usr/bin/env bash
# wine_start_retry_test.sh WINE_ENV STANDIN WORK: where setarch -R is refused, a Wine start
# (wine, winepath, wineboot) that failed as only address randomisation makes it fail is
# made again, a few times at most, and no other failure is; whether standard error is a
# file (read back) or a pipe (held). Stand-ins on PATH play setarch and Wine. The probe's
# answer of this shell, where setarch works, is exported: the shells under the stand-ins
# must ask again.
set -u
env_script=$1 standin=$2 work=$3
fail() { echo "FAIL: $*" >&2; status=1; }
rm -rf "$work" && mkdir -p "$work/bin" || { echo "FAIL: cannot make $work" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
for name in setarch wine winepath wineboot; do cp "$standin" "$work/bin/$name" || exit 1; done
set -a
. "$env_script"
set +a

# plan | command | status | starts | what standard error must hold ("-": nothing)
cases=(
  "refused ok|wine cmd /c exit 0|0|2|-"
  "refused ok|winepath -w /tmp|0|2|-"
  "refused ok|wineboot --init|0|2|-"
  "refused refused ok|wine regsvr32 /s x.dll|0|3|-"
  "refused-2 ok|wine cmd /c exit 0|2|1|failed to map the shared user data"
  "refused-said ok|wine cmd /c exit 0|1|1|the program's own line"
  "other ok|wine reg query HKCU|1|1|could not load kernel32.dll"
  "refused|wine cmd /c exit 0|1|4|failed to map the shared user data"
)

# run KIND PLAN COMMAND...: COMMAND in a shell that sources WINE_ENV under the stand-ins,
# its standard error into a file or through a pipe; its status in $rc, output in $work.
run() {
  local kind=$1 plan=$2
  shift 2
  : >"$work/calls"
  if [ "$kind" = file ]; then
    STANDIN_PLAN=$plan STANDIN_CALLS=$work/calls PATH=$work/bin:$PATH \
      bash -c '. "$1"; shift; "$@"' run "$env_script" "$@" >"$work/out" 2>"$work/err"
    rc=$?
  else
    STANDIN_PLAN=$plan STANDIN_CALLS=$work/calls PATH=$work/bin:$PATH \
      bash -c '. "$1"; shift; "$@"' run "$env_script" "$@" 2>&1 >"$work/out" | cat >"$work/err"
    rc=${PIPESTATUS[0]}
  fi
}

status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r plan command want_rc want_starts want_err <<<"$entry"
  read -r -a words <<<"$command"
  for kind in file pipe; do
    what="'$command' ($plan, standard error to a $kind)"
    run "$kind" "$plan" "${words[@]}"
    starts=$(wc -l <"$work/calls")
    [ "$rc" -eq "$want_rc" ] || fail "$what exited $rc, not $want_rc; it said: $(cat "$work/err")"
    [ "$starts" -eq "$want_starts" ] || fail "$what was started $starts times, not $want_starts"
    if [ "$want_rc" -eq 0 ]; then
      [ "$(cat "$work/out")" = "ran $command" ] || fail "$what printed '$(cat "$work/out")'"
      [ "$kind" = file ] || [ ! -s "$work/err" ] || fail "$what showed the refused start: $(cat "$work/err")"
    fi
    if [ "$want_err" != - ] && ! grep -qF "$want_err" "$work/err"; then
      fail "$what did not pass on '$want_err': $(cat "$work/err")"
    fi
  done
done

# A start killed by a signal while its standard error is held, as a test's deadline ends a
# script, leaves nothing in the temporary folder.
mkdir "$work/tmp" && : >"$work/calls" || exit 1
STANDIN_PLAN=hang STANDIN_CALLS=$work/calls PATH=$work/bin:$PATH TMPDIR=$work/tmp \
  bash -c '. "$1"; shift; "$@"' run "$env_script" wine cmd /c exit 0 2> >(cat >/dev/null) &
shell=$!
for _ in $(seq 200); do [ -s "$work/calls.pid" ] && break; sleep 0.05; done
kill -9 "$shell" 2>/dev/null
wait "$shell" 2>/dev/null
if [ -s "$work/calls.pid" ]; then
  kill "$(cat "$work/calls.pid")" 2>/dev/null
  left=$(ls -A "$work/tmp")
  [ -z "$left" ] || fail "a start killed while its standard error was held left in TMPDIR: $left"
else
  fail "the hanging start never began"
fi

[ $status -eq 0 ] && echo "only starts refused as randomisation refuses them were made again, ${#cases[@]} cases; a killed start leaves nothing"
exit $status
