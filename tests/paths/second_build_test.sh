#!/usr/bin/env bash
# second_build_test.sh ROOT WORK CMAKE-ARG...: a small project (second_build/) built with
# the flavour's compiler (CMAKE-ARG...) in a folder whose name holds an apostrophe, an "&",
# brackets, blanks and a letter outside ASCII, as a CI's clone may be named. Its second
# build does nothing; after a header of the source folder or of the build folder changes,
# the object is built again (the dependencies are kept, not dropped).
set -u
[ $# -ge 2 ] || { echo "usage: second_build_test.sh ROOT WORK CMAKE-ARG..." >&2; exit 2; }
root=$1 work=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }
src="$work/team's R&D (new)/drv ü"
build=$src/build
rm -rf -- "$work" && mkdir -p -- "$src" && cp -r -- "$root/tests/paths/second_build/." "$src/" ||
  fail "cannot copy the project to $src"
# The compiler's own dependency file: no launcher from the caller's environment between.
env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
  cmake -S "$src" -B "$build" -G Ninja -DQORB_SOURCE_DIR="$root" "$@" >"$work/configure.log" 2>&1 ||
  fail "configure failed:"$'\n'"$(tail -30 "$work/configure.log")"

# explain: what a build would do now, as ninja explains it.
explain() { ninja -C "$build" -n -d explain 2>&1; }
no_work() { # no_work WHEN
  local said
  said=$(explain)
  grep -q 'ninja: no work to do' <<<"$said" && ! grep -q 'ninja explain:' <<<"$said" ||
    fail "$1, a build would do work:"$'\n'"$said"$'\n'"(deps: $(ninja -C "$build" -t deps 2>&1))"
}
rebuilds() { # rebuilds HEADER
  touch -- "$1"
  explain | grep -q 'second_build.cpp.o.* is dirty' ||
    fail "after $1 changed, the object is not built again:"$'\n'"$(explain)"
  ninja -C "$build" >"$work/build.log" 2>&1 || fail "the build after $1 changed failed:"$'\n'"$(cat "$work/build.log")"
  no_work "after the build that followed a change of $1"
}

ninja -C "$build" >"$work/build.log" 2>&1 || fail "the first build failed:"$'\n'"$(cat "$work/build.log")"
no_work "after the first build"
rebuilds "$src/include/second_build.h"
rebuilds "$build/generated/generated.h"
rm -rf -- "$work"
echo "a second build in $src does nothing, and a changed header is built again"
