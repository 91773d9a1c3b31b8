#!/usr/bin/env bash
# soak.sh [--cycles N] [--operations N] [--sample-every N]: the whole driver under load,
# run by hand. Two soaks, each 1000 Initialize/Close cycles and 100,000 operations
# against the card emulator unless told otherwise, each sampling its process every
# 100 cycles and ending with a verdict (flat after warm-up, or leak):
#   1. the implementation layer (native build, ASan + LeakSanitizer, the emulator in
#      the same process);
#   2. the driver DLL through its C functions under Wine, the emulator a Windows
#      process of its own.
# Does all set-up itself (packages, build). Exit status 0 when both are flat.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/tools/install-deps.sh" || exit 1
QORB_TARGETS="impl_soak" "$root/tools/build.sh" native || exit 1
QORB_TARGETS="capi_soak" "$root/tools/build.sh" windows || exit 1

status=0
echo "== implementation layer (native, LeakSanitizer)"
"$root/build/native/tests/soak/impl_soak" "$@" || status=1
echo
echo "== driver DLL through its C functions (under Wine)"
"$root/build/windows/wine-test.sh" "$root/build/windows/tests/soak/capi_soak.exe" "$@" || status=1
exit $status
