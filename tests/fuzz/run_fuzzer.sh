#!/usr/bin/env bash
# A short, bounded fuzzing campaign of the record-set decoder: seeded with valid encodings,
# limited in time and in memory, so an input that makes the decoder over-allocate fails.
set -euo pipefail
source "$(dirname "$0")/campaign.sh"
bin_dir=$1
corpus=$2
mkdir -p "$corpus"
"$bin_dir/recordset_fuzz_seeds" "$corpus"
run_campaign "$bin_dir/recordset_decode_fuzzer" "$corpus" -max_total_time="${ORVEX_FUZZ_SECONDS:-30}" -max_len=8192 -malloc_limit_mb=64
