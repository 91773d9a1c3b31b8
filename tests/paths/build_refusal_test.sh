#!/usr/bin/env bash
# build_refusal_test.sh ROOT WORK: tools/build.sh, copied into folders of many names, refuses
# at once and says why where CMake or Wine cannot build or run below the folder, and goes on
# to configure everywhere else (where the copy, having no tree beside it, then fails).
# For names with square brackets the expected verdict is CMake's own, found here: whether a
# plain file(GLOB) of two files below the folder, its name's pattern characters escaped as
# the build escapes them, gives back two list elements that each name one of the files.
set -u
[ $# -eq 2 ] || { echo "usage: build_refusal_test.sh ROOT WORK" >&2; exit 2; }
root=$1 work=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# cmake_verdict DIR: "-" where CMake collects two files below DIR as two paths, else the
# refusal that build.sh must give.
cmake_verdict() {
  mkdir -p "$1/probe" && touch "$1/probe/one.c" "$1/probe/two.c" || return 1
  cat >"$work/verdict.cmake" <<'EOS'
string(REGEX REPLACE "([[*?])" "[\\1]" literal "$ENV{DIR}")
file(GLOB found "${literal}/*.c")
set(ok 0)
foreach(f IN LISTS found)
  if(f STREQUAL "$ENV{DIR}/one.c" OR f STREQUAL "$ENV{DIR}/two.c")
    math(EXPR ok "${ok} + 1")
  endif()
endforeach()
list(LENGTH found n)
message("${n} ${ok}")
EOS
  local said
  said=$(DIR=$1/probe cmake -P "$work/verdict.cmake" 2>&1)
  rm -rf -- "$1/probe"
  if [ "$said" = "2 2" ]; then echo -; else echo 'its lists group or split the paths'; fi
}

# folder name | flavour | the reason it is refused with, "-" where it is not refused, or
# "cmake" where CMake's verdict (cmake_verdict) says which
cases=(
  "team's R&D (new) [x] \$HOME \`id\` ü|windows|-"
  "a;b|native|CMake cannot build"
  "a#b|native|CMake cannot build"
  "a<b>|native|CMake cannot build"
  'a\b|native|CMake cannot build'
  "a[b|native|cmake"
  "a]b|native|cmake"
  "a[b[c]|native|cmake"
  "x]y[z]|native|cmake"
  "a]b[c|native|cmake"
  "a[b]|native|cmake"
  "a*b|native|-"
  "a*b|windows|Wine opens no file"
  "a?b|windows|Wine opens no file"
  'a"b|windows|Wine opens no file'
  "a|b|windows|Wine opens no file"
  $'a\tb|windows|Wine opens no file'
)

rm -rf "$work" && mkdir -p "$work" || exit 1
n=0
for entry in "${cases[@]}"; do
  want=${entry##*|}; rest=${entry%|*}
  flavour=${rest##*|}; name=${rest%|*}
  n=$((n + 1))
  mkdir -p "$work/$n/$name/tools" "$work/$n/$name/cmake" && cp "$root/tools/build.sh" "$work/$n/$name/tools/" &&
    cp "$root/cmake/QorbPathCheck.cmake" "$root/cmake/QorbGlob.cmake" "$work/$n/$name/cmake/" ||
    { fail "cannot make the folder '$name'"; continue; }
  if [ "$want" = cmake ]; then
    want=$(cmake_verdict "$work/$n/$name") || { fail "cannot ask CMake about '$name'"; continue; }
    echo "CMake's verdict on '$name': ${want/#-/it builds there}"
  fi
  out=$(cd "$work" && "$work/$n/$name/tools/build.sh" "$flavour" 2>&1 </dev/null)
  status=$?
  if [ "$want" = - ]; then
    [ $status -ne 2 ] || fail "$flavour refused in '$name': $out"
  elif [ $status -ne 2 ] || [[ $out != *"cannot build $flavour in"*"$want"* ]]; then
    fail "$flavour in '$name' exited $status, not refused with '$want': $out"
  fi
done
[ $failures -eq 0 ] || exit 1
echo "build refusals: passed in $n folders"
rm -rf "$work"
