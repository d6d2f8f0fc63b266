# Sourced by the run_*_fuzzer.sh scripts. run_campaign runs one bounded libFuzzer campaign and
# prints what a reader of the test log needs: the fuzzer's progress goes to a log beside the
# corpus; on success only the final statistics are printed, on failure the report that ends the
# log (the crash, the leak, the hang or the limit broken) and where the input that did it was kept.
#
# Each campaign passes its own -max_len and -malloc_limit_mb (the bound on any one allocation, which
# is what catches a reader that over-allocates). The limits set here depend on the machine rather
# than on the reader: the whole process's memory, which AddressSanitizer's quarantine of freed
# blocks alone takes to several hundred megabytes, and the time one input may take on a slow,
# shared machine before it counts as a hang.
run_campaign() {
  local fuzzer=$1 corpus=$2
  shift 2
  local log="$corpus.log" status=0
  "$fuzzer" "$corpus" "$@" -artifact_prefix="$corpus-" -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 > "$log" 2>&1 || status=$?
  if ((status == 0)); then
    grep -E '^(Done|stat::)' "$log"
  else
    echo "$(basename "$fuzzer") failed with status $status; the end of its log ($log):"
    grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED)|^[[:space:]]+NEW_FUNC' "$log" | tail -n 120
  fi
  return "$status"
}
