#!/bin/sh
# Runs every fuzz target of a fuzz build for a while and fails when any of them finds a crash, a
# leak, a slow input or one that takes too much memory.
#
#   scripts/fuzz.sh <fuzz build directory> <seconds per target> [targets at a time]
#
# Each target first runs its regression inputs (fuzz/corpus/regressions/<target>) once, then
# fuzzes from its seeds (<build>/fuzz/seeds/<target>) and the corpus earlier runs grew. What a run
# adds to the corpus, and what it finds, stays in <build>/fuzz-work/<target>: the source tree is
# never written. Targets run side by side, as many at a time as there are processors (or as the
# third argument says); each fuzzer is one process on one processor.
set -eu

build=$1
seconds=$2
parallel=${3:-$(nproc)}
bad_parallel() {
    echo "fuzz.sh: the number of targets at a time must be a whole number of 1 or more, not '$parallel'" >&2
    exit 2
}
case $parallel in
'' | *[!0-9]*) bad_parallel ;;
esac
[ "$parallel" -ge 1 ] 2>/dev/null || bad_parallel
# An input that takes longer than this (seconds) or a process above this size (MB) is a failure,
# even when the input is legal: a reader must not be made slow or huge by a small file.
input_timeout=${FUZZ_INPUT_TIMEOUT:-10}
rss_limit=${FUZZ_RSS_MB:-2048}

root=$(cd "$(dirname "$0")/.." && pwd)
work="$build/fuzz-work"
mkdir -p "$work/tmp"
limits="-timeout=$input_timeout -rss_limit_mb=$rss_limit -malloc_limit_mb=$rss_limit"

# One target: its report line into <dir>/report, its verdict into <dir>/verdict (ok or failed),
# the end of the failing log into <dir>/failure.
run_target() {
    target=$1
    dir="$work/$target"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    rm -f "$dir/report" "$dir/verdict" "$dir/failure"
    # The regression inputs run once each under the same limits. They are not handed to the
    # fuzzer: some are slow by design (a description that declares the most slots allowed takes
    # a second or more under the sanitizers), and the fuzzer would spend its time on their mutants.
    regressions="$root/fuzz/corpus/regressions/$target"
    if [ -d "$regressions" ] && ! PALLASITE_TEST_TMP="$work/tmp" "$build/fuzz/fuzz_$target" \
        $limits -close_fd_mask=3 -artifact_prefix="$dir/artifacts/" "$regressions"/* \
        >"$dir/regressions.log" 2>&1; then
        echo "FAILED on a regression input (log: $dir/regressions.log)" >"$dir/report"
        tail -n 60 "$dir/regressions.log" >"$dir/failure"
        echo failed >"$dir/verdict"
        return
    fi
    if PALLASITE_TEST_TMP="$work/tmp" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
        $limits -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
        "$dir/corpus" "$build/fuzz/seeds/$target" >"$dir/log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
        rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$dir/log")
        cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$dir/log" | tail -n 1)
        echo "ok: $runs runs, $cov, peak $rss MB" >"$dir/report"
        echo ok >"$dir/verdict"
    else
        echo "FAILED (log: $dir/log, input: $dir/artifacts/)" >"$dir/report"
        tail -n 60 "$dir/log" >"$dir/failure"
        echo failed >"$dir/verdict"
    fi
}

targets=$(cat "$build/fuzz/targets.txt")
running=0
for target in $targets; do
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait
        running=0
    fi
done
wait

failed=""
for target in $targets; do
    dir="$work/$target"
    printf '%-14s ' "$target"
    cat "$dir/report" 2>/dev/null || echo "FAILED (no report)"
    if [ "$(cat "$dir/verdict" 2>/dev/null)" != ok ]; then
        cat "$dir/failure" 2>/dev/null || true
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzzing found faults in:$failed"
    exit 1
fi
