#!/usr/bin/env bash
# resource_compiler_test.sh WORK RC [RC_ARG...]: the Windows build's resource compiler (RC
# with its arguments, as CMake runs it) compiles a script in folders named as users name
# them (folder_names.txt), the way CMake calls it: a definition with shell characters in
# its text, an include folder, a header beside the script and one in the include folder,
# a resource file beside the script and one in the include folder. Each must reach the
# object, no part of a name may run as a command, and nothing of the compiler's is left.
# A table of -D values then shows that a value is read as windres's shell reads it (its
# quotes and backslashes taken away) with nothing in it run, and that one that windres's
# shell would cut short is refused.
set -u
[ $# -ge 2 ] || { echo "usage: resource_compiler_test.sh WORK RC [RC_ARG...]" >&2; exit 2; }
work=$1; shift
rc=("$@")
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" || exit 1
work=$(cd "$work" && pwd)
text="it's R&D (new) \$HOME \`touch injected\` \$(touch injected)"
# The text as a definition for windres: a string, quoted for its shell.
definition="\\\"it\\'s R\\&D (new) \\\$HOME \\\`touch injected\\\` \\\$(touch injected)\\\""

# make_fixture DIR: the script and its files below DIR.
make_fixture() {
  mkdir -p "$1/src" "$1/include" "$1/out" || return 1
  printf '%s\n' '#include "local.h"' '#include <shared.h>' \
    '1 RCDATA "beside.bin"' '2 RCDATA "included.bin"' \
    '3 RCDATA { LOCAL_TEXT, SHARED_TEXT, FOLDER_TEXT }' >"$1/src/probe.rc"
  echo '#define LOCAL_TEXT "qorb-local-header"' >"$1/src/local.h"
  echo '#define SHARED_TEXT "qorb-shared-header"' >"$1/include/shared.h"
  echo qorb-beside-file >"$1/src/beside.bin"
  echo qorb-included-file >"$1/include/included.bin"
}

case_number=0
while IFS= read -r name; do
  case $name in '#'*) continue ;; esac
  name=$(printf '%b' "$name")
  case_number=$((case_number + 1))
  dir=$work/$case_number/$name
  make_fixture "$dir" || { fail "cannot make the fixture in '$dir'"; continue; }
  out=$(cd "$work" && "${rc[@]}" -O coff "-DFOLDER_TEXT=$definition" -I "$dir/include" \
        "$dir/src/probe.rc" "$dir/out/probe.obj" 2>&1)
  status=$?
  if [ $status -ne 0 ]; then
    fail "in the folder '$name' the resource compiler exited $status: $out"
  else
    for want in qorb-local-header qorb-shared-header qorb-beside-file qorb-included-file "$text"; do
      grep -qaF -- "$want" "$dir/out/probe.obj" || fail "in the folder '$name' the object lacks '$want'"
    done
  fi
  leftover=$(find "$dir/out" -mindepth 1 ! -name probe.obj)
  [ -z "$leftover" ] || fail "in the folder '$name' the resource compiler left: $leftover"
  if [ -e "$work/injected" ]; then
    fail "a part of the folder name '$name' or of the definition ran as a command"
    rm -f "$work/injected"
  fi
done <"$here/folder_names.txt"

[ $case_number -gt 0 ] || fail "no folder names read from $here/folder_names.txt"

# -D value | what the object holds, or "refused"
values=(
  '\"abc\"|abc'
  '\"a b (c)\"|a b (c)'
  '"\"x\\\\y\""|x\y'
  '\"\$HOME `id`\"|$HOME `id`'
  '"open|refused'
  $'\\"a\tb\\"|refused'
)
dir=$work/values
make_fixture "$dir" && echo '1 RCDATA { VALUE }' >"$dir/src/value.rc" || fail "cannot make $dir"
for row in "${values[@]}"; do
  value=${row%|*} want=${row##*|}
  rm -f "$dir/out/value.obj"
  out=$(cd "$work" && "${rc[@]}" -O coff "-DVALUE=$value" "$dir/src/value.rc" "$dir/out/value.obj" 2>&1)
  status=$?
  if [ "$want" = refused ]; then
    [ $status -ne 0 ] && [[ $out == *"leaves a quote open or a blank unquoted"* ]] ||
      fail "-DVALUE=$value: exited $status, not refused: $out"
  elif [ $status -ne 0 ]; then
    fail "-DVALUE=$value: exited $status: $out"
  else
    grep -qaF -- "$want" "$dir/out/value.obj" || fail "-DVALUE=$value: the object lacks '$want'"
  fi
done
[ $failures -eq 0 ] || exit 1
echo "resource compiler: passed in $case_number folders"
rm -rf "$work"
