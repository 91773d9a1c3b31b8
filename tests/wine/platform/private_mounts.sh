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
