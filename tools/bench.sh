#!/usr/bin/env bash
# bench.sh [--long]: builds the benchmarks and runs every one, printing each one's figures
# beside its targets (benchmarks measure and print; they never fail on a figure).
#   native benchmarks (bench/*_bench.cpp): built as the native flavour optimised and without
#     sanitizers (tools/build.sh bench, in build/bench) and run on the host;
#   Windows benchmarks (bench/*_win32_bench.cpp): built in the windows flavour and run under
#     Wine as its tests run, each in a prefix of its own (tools/test-prefix.sh).
# Quick by default (about a minute on an idle 8-core machine); --long measures five times
# as long per figure, the session rows with three times as many sessions (about five
# minutes). The machine's load is printed before each benchmark: figures taken on a busy
# machine, the scaling ones above all, say more about the machine than about the driver.
#
# Local ports: every connection a benchmark opens holds a local port of the system's
# dynamic range for a minute after it closes (TIME_WAIT), and the driver binds each of its
# connections to a free one. A benchmark that opens connections answers --connections with
# how many it opens at most; before it runs, this waits (at most 90 s) until that many
# ports fit beside those held or in TIME_WAIT with a quarter of the range left for the
# rest of the machine, so that no benchmark depends on what the one before it left. The
# quick run opens about 4,400 connections, the long one about 13,600 (of 28,232 ports by
# default). What a program gets that opens sessions faster: tools/port-budget.sh.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
long=0
case "${1:-}" in
  "") ;;
  --long) long=1 ;;
  *) echo "usage: bench.sh [--long]" >&2; exit 2 ;;
esac
port_wait=90  # TIME_WAIT lasts 60 s on Linux (and so under Wine)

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

"$root/tools/install-deps.sh" || exit 1
QORB_TARGETS="$native" "$root/tools/build.sh" bench || exit 1
QORB_TARGETS="$windows" "$root/tools/build.sh" windows || exit 1

read -r port_low port_high </proc/sys/net/ipv4/ip_local_port_range
port_range=$((port_high - port_low + 1))
port_spare=$((port_range / 4))

# Local TCP ports of the dynamic range that some socket holds, TIME_WAIT included: a port
# shared by several connections counts once, as the driver's bind sees it.
ports_held() {
  cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk -v low="$port_low" -v high="$port_high" '
    function hex(s,  i, n) { n = 0; for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1; return n }
    $1 != "sl" { n = split($2, address, ":"); port = hex(address[n]); if (port >= low && port <= high) held[port] = 1 }
    END { count = 0; for (p in held) count++; print count }'
}

# wait_for_ports NEEDED: until NEEDED ports fit beside those held and the spare quarter,
# or port_wait seconds have passed.
wait_for_ports() {
  local needed=$1 held start waited
  held=$(ports_held)
  echo "   local ports: needs $needed; $held of $port_range ($port_low-$port_high) held now, $port_spare kept spare"
  [ "$needed" -eq 0 ] && return
  if [ $((needed + port_spare)) -gt "$port_range" ]; then
    echo "   the dynamic range is too small for this benchmark: running it anyway"
    return
  fi
  [ $((held + needed + port_spare)) -le "$port_range" ] && return
  start=$(date +%s)
  echo "   waiting (at most ${port_wait} s) for ports in TIME_WAIT to be freed"
  while [ $((held + needed + port_spare)) -gt "$port_range" ]; do
    waited=$(($(date +%s) - start))
    if [ "$waited" -ge "$port_wait" ]; then
      echo "   still $held ports held after ${waited} s (other programs of the machine): running anyway"
      return
    fi
    sleep 2
    held=$(ports_held)
  done
  echo "   $held ports held after $(($(date +%s) - start)) s: running"
}

seconds_since() { # seconds_since NANOSECONDS: the time since then, in seconds with one decimal
  local tenths=$((($(date +%s%N) - $1) / 100000000))
  echo "$((tenths / 10)).$((tenths % 10))"
}

echo "benchmarks of $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?'), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(uname -sr); $(WINEDEBUG=-all wine --version 2>/dev/null | head -n 1)"
echo "local ports: $port_low-$port_high ($port_range)"
status=0
total_connections=0
run_start=$(date +%s%N)
run() { # run NAME COMMAND...: one benchmark with its heading
  local name=$1; shift
  local args=(); [ $long = 1 ] && args=("$(long_args "$name")")
  local needed=0 start
  # Only a benchmark on bench_ports.h opens connections and answers --connections.
  if grep -q '"bench/bench_ports.h"' "$root/bench/$name.cpp"; then
    # Programs under Wine end their lines with a carriage return.
    needed=$("$@" --connections "${args[@]}" | tr -d '\r' | tail -n 1)
    if ! [[ "$needed" =~ ^[0-9]+$ ]]; then
      echo "== $name FAILED: it did not say how many connections it opens" >&2
      status=1
      return
    fi
  fi
  echo
  echo "== $name (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  wait_for_ports "$needed"
  total_connections=$((total_connections + needed))
  start=$(date +%s%N)
  if ! "$@" "${args[@]}"; then
    echo "== $name FAILED" >&2
    status=1
  fi
  echo "   (took $(seconds_since "$start") s)"
}
for b in $native; do run "$b" "$root/build/bench/bench/$b"; done
for b in $windows; do run "$b" "$root/build/windows/wine-test.sh" "$root/build/windows/bench/$b.exe"; done
echo
echo "all benchmarks: $(seconds_since "$run_start") s, at most $total_connections connections opened"
exit $status
