#!/usr/bin/env bash
# A short, bounded fuzzing campaign of one round trip (what is written reads back the same):
# run_round_trip_fuzzer.sh <bin dir> <corpus> <fuzzer> [seed texts...]. Each seed text is a file
# of the corpus as it stands.
set -euo pipefail
source "$(dirname "$0")/campaign.sh"
bin_dir=$1
corpus=$2
fuzzer=$3
shift 3
mkdir -p "$corpus"
n=0
for seed in "$@"; do printf '%s' "$seed" > "$corpus/seed-$((n++))"; done
run_campaign "$bin_dir/$fuzzer" "$corpus" -max_total_time="${ORVEX_FUZZ_SECONDS:-10}" -max_len=4096 -malloc_limit_mb=64
