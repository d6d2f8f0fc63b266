#!/usr/bin/env bash
# A short, bounded fuzzing campaign of the expression parser and the report engine's preparation,
# seeded with compiled templates, limited in time and memory so that deep nesting, huge virtual
# record counts and runaway variables fail.
set -euo pipefail
source "$(dirname "$0")/campaign.sh"
bin_dir=$1
corpus=$2
shift 2
mkdir -p "$corpus"
"$bin_dir/rept_fuzz_seeds" "$corpus" "$@"
# Templates that once crashed or exhausted the client are compiled into the corpus and run first, every time.
regressions=$(mktemp -d)
trap 'rm -rf "$regressions"' EXIT
"$bin_dir/rept_fuzz_seeds" "$regressions" "$(dirname "$0")"/rept_regressions/*.rept.txt
for seed in "$regressions"/*.rept; do cp "$seed" "$corpus/regression-$(basename "$seed")"; done
run_campaign "$bin_dir/rept_prepare_fuzzer" "$corpus" -max_total_time="${ORVEX_FUZZ_SECONDS:-30}" -max_len=65536 -malloc_limit_mb=256
