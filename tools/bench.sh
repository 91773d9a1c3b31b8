#!/usr/bin/env bash
# bench.sh [--long]: builds the benchmarks and runs every one, printing each one's figures
# beside its targets (benchmarks measure and print; they never fail on a figure).
#   native benchmarks (bench/*_bench.cpp): built as the native flavour optimised and without
#     sanitizers (tools/build.sh bench, in build/bench) and run on the host;
#   Windows benchmarks (bench/*_win32_bench.cpp): built in the windows flavour and run under
#     Wine in that build's prefix, as its tests run.
# Quick by default (a few minutes); --long measures five times as long per figure.
# The machine's load is printed before each benchmark: figures taken on a busy machine,
# the scaling ones above all, say more about the machine than about the driver.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
long=0
case "${1:-}" in
  "") ;;
  --long) long=1 ;;
  *) echo "usage: bench.sh [--long]" >&2; exit 2 ;;
esac

names() { # names PATTERN: the benchmark programs whose sources match
  for f in "$root"/bench/$1; do basename "$f" .cpp; done
}
native=$(names '*_bench.cpp' | grep -v '_win32_bench$')
windows=$(names '*_win32_bench.cpp')

# The argument that makes a benchmark measure longer: a scale, or a count of calls.
long_args() {
  case $1 in
    transport_bench) echo 25000 ;;
    com_body_win32_bench | trace_win32_bench) echo 100000 ;;
    *) echo 5 ;;
  esac
}

QORB_TARGETS="$native" "$root/tools/build.sh" bench || exit 1
QORB_TARGETS="$windows" "$root/tools/build.sh" windows || exit 1

echo "benchmarks of $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?'), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(uname -sr); $(WINEDEBUG=-all wine --version 2>/dev/null | head -n 1)"
status=0
run() { # run NAME COMMAND...: one benchmark with its heading
  local name=$1; shift
  echo
  echo "== $name (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  local args=(); [ $long = 1 ] && args=("$(long_args "$name")")
  if ! "$@" "${args[@]}"; then
    echo "== $name FAILED" >&2
    status=1
  fi
}
for b in $native; do run "$b" "$root/build/bench/bench/$b"; done
for b in $windows; do run "$b" "$root/build/windows/wine-run.sh" "$root/build/windows/bench/$b.exe"; done
WINEPREFIX=$root/build/windows/wineprefix "$root/tools/wine-prefix.sh" stop
exit $status
