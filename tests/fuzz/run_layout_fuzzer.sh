#!/usr/bin/env bash
# A short, bounded fuzzing campaign of the grid layout reader, seeded with the layouts the windows
# ship, limited in time and memory so that a reader that recurses or over-allocates fails.
set -euo pipefail
source "$(dirname "$0")/campaign.sh"
bin_dir=$1
corpus=$2
shift 2
mkdir -p "$corpus"
cp -n "$@" "$corpus"/
# Inputs that once made the reader fail are run first, every time: the small ones kept as files,
# the nested ones written here (a reader that recurses per level overflows a 1 MB stack on them).
cp -n "$(dirname "$0")"/layout_regressions/* "$corpus"/
nest() { for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
{ printf '<grid><columns><c><name>a</name></c></columns><heads>'; nest '<head>' 1150
  printf '<columns><c>a</c></columns>'; nest '</head>' 1150; printf '</heads></grid>'; } > "$corpus/nested-heads.xml"
{ printf '<grid>'; nest '<a>' 2300; nest '</a>' 2300; printf '</grid>'; } > "$corpus/nested-elements.xml"
{ printf '<grid>'; nest '<a>' 5000; } > "$corpus/nested-elements-left-open.xml"
# A small stack, so that recursion over the document's depth shows within the length limit.
ulimit -s 1024
run_campaign "$bin_dir/layout_read_fuzzer" "$corpus" -max_total_time="${ORVEX_FUZZ_SECONDS:-25}" -max_len=16384 -malloc_limit_mb=128
