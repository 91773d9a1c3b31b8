#!/usr/bin/env bash
# personality_filter_test.sh FILTER_SOURCE WINE_TEST PROGRAM WINE_ENV WORK: a Windows test
# program of the tree passes through the tests' runner (WINE_TEST: test-prefix.sh,
# wine-program.sh) under the syscall filter container runtimes install by default, which
# refuses setarch -R. The launcher that installs the filter is built here with the host's C
# compiler into WORK. The probe's answer of this shell, outside the filter, is exported: the
# runner's shells under the filter must ask again.
set -u
source=$1 wine_test=$2 program=$3 env_script=$4 work=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"
trap 'rm -rf "$work"' EXIT
compiler=
for candidate in cc gcc clang; do
  command -v "$candidate" >/dev/null && { compiler=$candidate; break; }
done
[ -n "$compiler" ] || skip "no C compiler for the host (cc, gcc or clang) builds the filter's launcher"
launcher=$work/personality_filter
"$compiler" -O2 -Wall -o "$launcher" "$source" || fail "$compiler cannot build $source"

"$launcher" true
rc=$?
[ $rc -eq 125 ] && skip "this kernel installs no seccomp filter for this process"
[ $rc -eq 0 ] || fail "a command under the filter exited $rc"
if "$launcher" setarch -R true 2>"$work/setarch.err"; then
  fail "setarch -R works under the filter, so this test would prove nothing"
fi
grep -q 'Operation not permitted' "$work/setarch.err" ||
  fail "setarch -R failed under the filter for another reason: $(cat "$work/setarch.err")"

set -a
. "$env_script"
set +a
[ "${wine_norandom:-}" = yes ] || echo "note: setarch -R is refused outside the filter too"

"$launcher" "$wine_test" "$program" >"$work/out" 2>&1
rc=$?
cat "$work/out"
[ $rc -eq 0 ] || fail "$(basename "$program") exited $rc under the filter (output above)"
grep -q '^\[  PASSED  \]' "$work/out" || fail "$(basename "$program") printed no passing summary"
echo "$(basename "$program") passed under a filter that refuses setarch -R"
