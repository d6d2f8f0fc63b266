# The case bookkeeping of the script tests, sourced by each: begin NAME, then fail MESSAGE for
# each broken check, then end; finish prints the count and gives the run's exit status.
# shellcheck shell=bash

passed=0
failed=0
fail() {
    echo "FAIL [$current]: $*"
    check_ok=0
}
begin() {
    current=$1
    check_ok=1
}
end() {
    if [[ $check_ok -eq 1 ]]; then
        echo "ok   [$current]"
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
}
finish() {
    echo "$passed passed, $failed failed"
    [[ $failed -eq 0 ]]
}
