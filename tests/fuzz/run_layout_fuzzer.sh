#!/usr/bin/env bash
# A short, bounded fuzzing campaign of the grid layout reader, seeded with the layouts the windows
# ship, limited in time and memory so that a reader that recurses or over-allocates fails.
set -euo pipefail
bin_dir=$1
corpus=$2
shift 2
mkdir -p "$corpus"
cp -n "$@" "$corpus"/
# Inputs that once made the reader fail are run first, every time.
cp -n "$(dirname "$0")"/layout_regressions/* "$corpus"/
exec "$bin_dir/layout_read_fuzzer" "$corpus" \
  -max_total_time="${ORVEX_FUZZ_SECONDS:-25}" -max_len=16384 -malloc_limit_mb=128 -rss_limit_mb=1024 \
  -timeout=10 -print_final_stats=1
