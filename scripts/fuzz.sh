#!/bin/sh
# Runs every fuzz target of a fuzz build for a while and fails when any of them finds a crash, a
# leak, a slow input or one that takes too much memory.
#
#   scripts/fuzz.sh <fuzz build directory> <seconds per target>
#
# Each target starts from its seeds (<build>/fuzz/seeds/<target>) and its regression inputs
# (fuzz/corpus/regressions/<target>). What a run adds to the corpus, and what it finds, stays in
# <build>/fuzz-work/<target>: the source tree is never written.
set -eu

build=$1
seconds=$2
# An input that takes longer than this (seconds) or a process above this size (MB) is a failure,
# even when the input is legal: a reader must not be made slow or huge by a small file.
input_timeout=${FUZZ_INPUT_TIMEOUT:-10}
rss_limit=${FUZZ_RSS_MB:-2048}

root=$(cd "$(dirname "$0")/.." && pwd)
work="$build/fuzz-work"
mkdir -p "$work/tmp"
failed=""
for target in $(cat "$build/fuzz/targets.txt"); do
    dir="$work/$target"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    set -- "$dir/corpus" "$build/fuzz/seeds/$target"
    if [ -d "$root/fuzz/corpus/regressions/$target" ]; then
        set -- "$@" "$root/fuzz/corpus/regressions/$target"
    fi
    printf '%-14s ' "$target"
    if PALLASITE_TEST_TMP="$work/tmp" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
        -timeout="$input_timeout" -rss_limit_mb="$rss_limit" -malloc_limit_mb="$rss_limit" \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$@" \
        >"$dir/log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
        rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$dir/log")
        cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$dir/log" | tail -n 1)
        echo "ok: $runs runs, $cov, peak $rss MB"
    else
        echo "FAILED (log: $dir/log, input: $dir/artifacts/)"
        tail -n 60 "$dir/log"
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzzing found faults in:$failed"
    exit 1
fi
