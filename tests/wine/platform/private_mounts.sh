# Sourced by tests that stand in for a state of the machine (a login's runtime folder, an
# upgraded Wine) by mounting over it: "${private_mounts[@]}" CMD [ARG...] runs CMD in a
# mount namespace of its own, so that what it mounts is seen by no other process, and in a
# user namespace of its own as well where the caller is not root.
if [ "$(id -u)" -eq 0 ]; then
  private_mounts=(unshare --mount --propagation private)
else
  private_mounts=(unshare --user --map-root-user --mount --propagation private)
fi

# private_mounts_or_skip WHAT CMD [ARG...]: CMD, which makes the mounts a test needs, tried
# in such a namespace; where that fails the test is skipped (exit 77) with its reason.
private_mounts_or_skip() {
  local what=$1 why
  shift
  why=$("${private_mounts[@]}" "$@" 2>&1 </dev/null) && return 0
  echo "SKIP: $what needs a private mount namespace, which this system does not make" \
       "(${private_mounts[*]}: ${why:-no reason given})"
  exit 77
}

# private_mounts_test_start STEM SHARED TEST_PREFIX WORK: the arguments of such a test (the
# base whose template it links, tools/test-prefix.sh, and a folder for its work) read into
# $shared and $test_prefix, and $work made below WORK, removed when the test exits.
private_mounts_test_start() {
  local stem=$1
  shift
  [ $# -eq 3 ] || { echo "usage: $(basename "$0") SHARED TEST_PREFIX WORK" >&2; exit 2; }
  shared=$1 test_prefix=$2
  mkdir -p "$3" && work=$(mktemp -d "$(cd "$3" && pwd)/$stem.XXXXXX") || fail "cannot make a folder in $3"
  trap 'rm -rf "$work"' EXIT
}
