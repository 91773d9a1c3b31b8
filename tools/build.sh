#!/usr/bin/env bash
# build.sh [native|windows|fuzz|bench ...]: configures and builds the given flavours
# (native, windows and fuzz by default; bench is native optimised without sanitizers)
# under build/. Quiet on success; the failing step's log otherwise.
# QORB_TARGETS (blank-separated) builds only those targets.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
flavours=("$@"); [ ${#flavours[@]} -eq 0 ] && flavours=(native windows fuzz)
jobs=${QORB_JOBS:-$(nproc)}

# Why the checkout's path can hold no build of FLAVOUR, if it cannot: said at once rather
# than half-way through a build. Any other letter is fine (tests/paths/folder_names.txt).
path_refusal() { # path_refusal FLAVOUR
  if [[ $root == *[\;\#\<\>\\]* ]]; then
    echo 'CMake cannot build below a folder whose name holds ";", "#", "<", ">" or "\"'
  elif [[ $root == *[\[\]]* ]] && ! cmake_takes_path; then
    echo 'CMake cannot build below a folder whose name holds these "[" and "]": its lists group or split the paths of the sources'
  elif [ "$1" = windows ] && [[ $root == *[\*\?\"\|[:cntrl:]]* ]]; then
    echo 'Wine opens no file below a folder whose name holds "*", "?", a double quote, "|" or a control character (Windows forbids them)'
  fi
}

# Whether CMake collects the sources below the checkout as the build does: asked of CMake
# itself (cmake/QorbPathCheck.cmake), with two files in a folder below the checkout.
cmake_takes_path() {
  local dir status
  mkdir -p "$root/build" && dir=$(mktemp -d "$root/build/path-check.XXXXXX") || return 1
  touch "$dir/a.c" "$dir/b.c" && QORB_CHECK_DIR=$dir cmake -P "$root/cmake/QorbPathCheck.cmake" >/dev/null 2>&1
  status=$?; rm -rf -- "$dir"; return $status
}

step() { # step NAME LOG CMD...: runs CMD, prints LOG and fails on error
  local name=$1 log=$2; shift 2
  if ! "$@" >"$log" 2>&1; then
    tail -n 200 "$log" >&2
    echo "build: FAILED at '$name' (full log: $log)" >&2
    exit 1
  fi
}

# args FLAVOUR: CMake's arguments for the flavour's build folder.
args() {
  case $1 in
    native)  args=(-DCMAKE_BUILD_TYPE=Debug) ;;
    # The native flavour optimised and without sanitizers, for the benchmarks alone.
    bench)   args=(-DCMAKE_BUILD_TYPE=Release -DQORB_NATIVE_SANITIZE=OFF) ;;
    windows) args=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-w64-x86_64.cmake") ;;
    fuzz)    args=(-DCMAKE_BUILD_TYPE=Debug -DQORB_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    *) echo "build: unknown flavour '$1'" >&2; exit 2 ;;
  esac
}

# The flavours not yet configured are configured side by side (each configure is one process
# for seconds), then built in turn (each build keeps every core busy).
configuring=()
for f in "${flavours[@]}"; do
  refusal=$(path_refusal "$f")
  [ -z "$refusal" ] || { echo "build: cannot build $f in $root: $refusal" >&2; exit 2; }
  args "$f"
  dir=$root/build/$f
  mkdir -p "$dir"
  [ -f "$dir/build.ninja" ] && continue
  step "configure $f" "$dir/configure.log" cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" &
  configuring+=($!)
done
for pid in "${configuring[@]}"; do
  wait "$pid" || exit 1
done
targets=(); for t in ${QORB_TARGETS:-}; do targets+=(--target "$t"); done
for f in "${flavours[@]}"; do
  step "build $f" "$root/build/$f/build.log" cmake --build "$root/build/$f" -j "$jobs" "${targets[@]}"
done
