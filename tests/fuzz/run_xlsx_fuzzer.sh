#!/usr/bin/env bash
# A short, bounded fuzzing campaign of the workbook readers (.xlsx and .xls), seeded with workbooks
# written by openpyxl, damaged ones and the .xls fixtures (among them two that once made an .xls
# library read outside its buffers), limited in time and memory so that a reader that
# over-allocates fails; AddressSanitizer stops any read outside a buffer.
set -euo pipefail
source "$(dirname "$0")/campaign.sh"
bin_dir=$1
corpus=$2
make_workbooks=$3
mkdir -p "$corpus"
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
/usr/bin/python3 "$make_workbooks" "$seeds" >/dev/null
cp -n "$seeds"/*.xlsx "$corpus"/ 2>/dev/null || true
# Inputs that once made the reader fail are run first, every time.
cp -n "$(dirname "$0")"/xlsx_regressions/*.xlsx "$corpus"/
cp -n "$(dirname "$0")"/../fixtures/grid/*.xls "$corpus"/
run_campaign "$bin_dir/xlsx_read_fuzzer" "$corpus" -max_total_time="${ORVEX_FUZZ_SECONDS:-25}" -max_len=16384 -malloc_limit_mb=128
