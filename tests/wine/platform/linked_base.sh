#!/usr/bin/env bash
# linked_base.sh SHARED BASE: BASE made a base of test prefixes (tools/test-prefix.sh) of a
# test's own, whose template is SHARED's linked (a few hundred links) rather than made again
# by wineboot; SHARED's template is made first where it has none. A template BASE had before
# is replaced: a test starts from SHARED's.
set -u
shared=$1 base=$2
tools=$(cd "$(dirname "$0")/../../../tools" && pwd)
. "$tools/wine-env.sh"
[ -f "$shared/template/.qorb-ready" ] || "$tools/test-prefix.sh" "$shared" true || exit 1
mkdir -p -- "$base" && qorb_lock 9 "$shared" -s -w 900 || exit 1
rm -rf -- "$base/template" && { cp -al -- "$shared/template" "$base/template" 2>/dev/null ||
  { rm -rf -- "$base/template" && cp -a -- "$shared/template" "$base/template"; }; } || exit 1
# A lock of its own, not a link to SHARED's.
rm -f -- "$base/template/.qorb-lock"
