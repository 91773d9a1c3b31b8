#!/usr/bin/env bash
# fuzz-smoke.sh FUZZER SEEDS WORK: a short bounded libFuzzer run over the seed corpus.
# New inputs land in WORK, never in the committed seeds.
set -u
fuzzer=$1 seeds=$2 work=$3
secs=${QORB_FUZZ_SECONDS:-20}
mkdir -p "$work"
exec "$fuzzer" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" "$seeds"
