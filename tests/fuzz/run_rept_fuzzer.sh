#!/usr/bin/env bash
# A short, bounded fuzzing campaign of the report template reader, seeded with compiled templates,
# limited in time and memory so that a reader that over-allocates fails.
set -euo pipefail
source "$(dirname "$0")/campaign.sh"
bin_dir=$1
corpus=$2
shift 2
mkdir -p "$corpus"
"$bin_dir/rept_fuzz_seeds" "$corpus" "$@"
run_campaign "$bin_dir/rept_read_fuzzer" "$corpus" -max_total_time="${ORVEX_FUZZ_SECONDS:-30}" -max_len=16384 -malloc_limit_mb=64
