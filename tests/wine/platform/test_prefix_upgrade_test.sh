#!/usr/bin/env bash
# test_prefix_upgrade_test.sh SHARED TEST_PREFIX WORK: test prefixes follow the installed
# Wine. An upgrade is stood in for as a package upgrade leaves it, by a wine.inf with a newer
# time, bind-mounted over Wine's own in a private mount namespace (the machine's file is
# never touched). Runs there, several at once, find the template made by the older Wine:
# it is made again once, no run updates its own prefix, and the files of the old template,
# which earlier runs may still have linked, keep their inodes, times and contents.
# The old template is a copy of SHARED's, in a base of this test's own.
set -u
here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
fail() { echo "FAIL: $*" >&2; exit 1; }
runs=3

case ${1:-} in
  --mount)
    # --mount NEWER INF [CMD ARG...]: NEWER seen at INF, then CMD.
    mount --bind "$2" "$3" || exit 1
    shift 3
    [ $# -eq 0 ] && exit 0
    exec "$@"
    ;;
  --upgraded)
    # --upgraded BASE TEST_PREFIX RESULTS: runs at once, then one more, each in BASE.
    base=$2 test_prefix=$3 results=$4
    for i in $(seq "$runs"); do
      "$test_prefix" "$base" "$BASH" "$self" --during "$base" >"$results/run.$i" 2>&1 &
    done
    wait
    "$test_prefix" "$base" "$BASH" "$self" --during "$base" >"$results/run.last" 2>&1
    exit 0
    ;;
  --during)
    # --during BASE: the run's prefix as Wine left it after its first start.
    stamp=$(cat "$WINEPREFIX/.update-timestamp")
    [ "$stamp" = disable ] || fail "Wine updated the run's prefix: .update-timestamp holds '$stamp'"
    dll=drive_c/windows/system32/kernel32.dll
    [ "$(stat -c %i "$WINEPREFIX/$dll")" = "$(stat -c %i "$2/template/$dll")" ] ||
      fail "the run's $dll is not the current template's"
    echo "run passed"
    exit 0
    ;;
esac

. "$here/private_mounts.sh"
private_mounts_test_start upgrade "$@"
base=$work/base

# The template an older Wine made: copied, not linked, so that no fault of what is tested
# here can write to SHARED's files, which other tests' runs have mapped.
"$(dirname "$0")/linked_base.sh" "$shared" "$base" || fail "cannot make a base in $base"
cp -a "$base/template" "$work/copy" && rm -rf "$base/template" && mv "$work/copy" "$base/template" ||
  fail "cannot copy the template into $base"
inf=$(cat "$base/template/.qorb-wine-inf")
newer=$work/wine.inf
cp "$inf" "$newer" && touch -d "@$(( $(stat -c %Y "$inf") + 86400 ))" "$newer" ||
  fail "cannot make a newer copy of $inf"
private_mounts_or_skip "standing in for an upgrade of Wine" "$BASH" "$self" --mount "$newer" "$inf"

# The old template's files, kept by links of this test's own once the template is replaced.
fingerprint() {
  (cd "$1" && find . -type f -printf '%i %T@ %s %p\n' | sort -k4 &&
   find . -type f -print0 | sort -z | xargs -0 md5sum)
}
cp -al "$base/template" "$work/old" && fingerprint "$work/old" >"$work/old.before" ||
  fail "cannot keep the old template's files"
old_stamp=$(tr -d '\r' <"$base/template/.update-timestamp")

mkdir "$work/results"
"${private_mounts[@]}" "$BASH" "$self" --mount "$newer" "$inf" \
  "$BASH" "$self" --upgraded "$base" "$test_prefix" "$work/results" </dev/null ||
  fail "the runs after the stand-in upgrade could not be made (status $?)"

for result in "$work/results"/run.*; do
  grep -q '^run passed$' "$result" || fail "$(basename "$result") failed: $(cat "$result")"
done
remade=$(cat "$work/results"/run.* | grep -c 'making it again')
[ "$remade" -eq 1 ] || fail "the template was made again $remade times by $((runs + 1)) runs"
new_stamp=$(tr -d '\r' <"$base/template/.update-timestamp")
[ "$new_stamp" = "$(stat -c %Y "$newer")" ] ||
  fail "the template holds the time $new_stamp of wine.inf, not the newer $(stat -c %Y "$newer") (old: $old_stamp)"
written=$(find "$base/template/drive_c" -type f -newer "$base/template/.qorb-ready" | head -5)
[ -z "$written" ] || fail "runs wrote to the new template's files: $written"
fingerprint "$work/old" | cmp -s - "$work/old.before" ||
  fail "the old template's files were written: $(fingerprint "$work/old" | diff "$work/old.before" - | head -5)"
echo "the template was made again once; no run updated its prefix or wrote to either template"
