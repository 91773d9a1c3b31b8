#!/usr/bin/env bash
# build_refusal_test.sh ROOT WORK: tools/build.sh, copied into folders of many names, refuses
# at once and says why where CMake or Wine cannot build or run below the folder, and goes on
# to configure everywhere else (where the copy, having no tree beside it, then fails).
set -u
[ $# -eq 2 ] || { echo "usage: build_refusal_test.sh ROOT WORK" >&2; exit 2; }
root=$1 work=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# folder name | flavour | the reason it is refused with, or "-" where it is not refused
cases=(
  "team's R&D (new) [x] \$HOME \`id\` ü|windows|-"
  "a;b|native|CMake cannot build"
  "a#b|native|CMake cannot build"
  "a<b>|native|CMake cannot build"
  'a\b|native|CMake cannot build'
  "a[b|native|without a \"]\""
  "a]b[c|native|without a \"]\""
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
  mkdir -p "$work/$n/$name/tools" && cp "$root/tools/build.sh" "$work/$n/$name/tools/" ||
    { fail "cannot make the folder '$name'"; continue; }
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
