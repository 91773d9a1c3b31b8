#!/usr/bin/env bash
# test_prefix_wine_switch_test.sh SHARED TEST_PREFIX WORK: test prefixes follow the Wine that
# PATH finds, not only the installed one's wine.inf. Another installation is stood in for by
# a folder put first on PATH whose `wine` hands over to the installed one: the next run makes
# the template again, once; a run after it does not; a run back on the installed Wine makes
# it again, once, with the installed Wine's own wineboot. The stand-in's `wineboot` makes
# its prefix as a copy of the template that the installed Wine made (the one it replaces),
# since the installed one would make the same prefix, in a few times the time; all else in
# the making of its template is the installed Wine's. The template is a link of SHARED's,
# in a base of this test's own.
set -u
shared=$1 test_prefix=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$3" && work=$(mktemp -d "$(cd "$3" && pwd)/switch.XXXXXX") || fail "cannot make a folder in $3"
trap 'rm -rf "$work"' EXIT
base=$work/base standin=$work/other-wine
"$(dirname "$0")/linked_base.sh" "$shared" "$base" || fail "cannot make a base in $base"
real=$(type -P wine) || fail "no wine on PATH"
# The stand-in's wineboot stops the prefix's server first: a server that ends after the
# copy would write the registry it holds over the copy's.
made_by_installed=$base/template
mkdir "$standin" && printf '#!/bin/sh\nexec "%s" "$@"\n' "$real" >"$standin/wine" &&
  printf '%s\n' '#!/usr/bin/env bash' \
    "from=$(printf '%q' "$made_by_installed")" \
    'wineserver -k 2>/dev/null; wineserver -w || exit 1' \
    "(cd \"\$from\" && tar --exclude='./.qorb-*' --exclude=./wineserver -cf - .) | (cd \"\$WINEPREFIX\" && tar -xf -)" \
    >"$standin/wineboot" && chmod +x "$standin/wine" "$standin/wineboot" ||
  fail "cannot make the stand-in in $standin"

# remade LABEL PATH TIMES: a run with PATH made the template again TIMES times.
remade() {
  local out count
  out=$(PATH=$2 "$test_prefix" "$base" true 2>&1 </dev/null) || fail "$1: the run failed:"$'\n'"$out"
  count=$(grep -c 'making it again' <<<"$out")
  [ "$count" -eq "$3" ] || fail "$1: the template was made again $count times, not $3:"$'\n'"$out"
  echo "$1: made again $count times"
}
remade "another Wine first on PATH" "$standin:$PATH" 1
grep -qxF "$standin/wine" "$base/template/.qorb-wine" || fail "the template does not record the Wine it was made by"
remade "the same Wine again" "$standin:$PATH" 0
remade "back on the installed Wine" "$PATH" 1
echo "the template follows the Wine that PATH finds"
