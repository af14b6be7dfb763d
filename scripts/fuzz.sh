#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset) and runs them side by side for a while.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 600); TARGET among: scene scene_parse settings input_script trace (default:
# all). Each target starts from the seeds in fuzz/corpus/<corpus>/ plus whatever earlier runs found, kept in
# build/fuzz/corpus/<target>/ (the repo's seeds are never written to; delete that folder to start afresh).
# Crash inputs land in build/fuzz/runs/<target>/. Prints per target the executions, coverage (libFuzzer's
# cov: and ft:) and crashes; exits 1 on any crash, naming the input that reproduces it.
# FLIPCROWD_FUZZ_ARGS adds libFuzzer flags to every target (e.g. "-fork=2" for two processes each).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/deps.sh

all_targets=(scene scene_parse settings input_script trace)
seconds=600
if [[ $# -gt 0 && "$1" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
fi
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    if [[ " ${all_targets[*]} " != *" $t "* ]]; then
        echo "scripts/fuzz.sh: unknown target '$t' (one of: ${all_targets[*]})" >&2
        exit 2
    fi
done

deps_ensure "${FLIPCROWD_PACKAGES[@]}" "${FLIPCROWD_FUZZ_PACKAGES[@]}" || exit 1
ensure_configured fuzz
jobs="$(build_jobs)"
say "Building the fuzz targets ($jobs jobs)"
cmake --build --preset fuzz --parallel "$jobs"

# The two scene targets read the same files.
corpus_of() { [[ "$1" == scene_parse ]] && echo scene || echo "$1"; }

say "Fuzzing ${targets[*]} for ${seconds} s each, in parallel"
pids=()
for t in "${targets[@]}"; do
    run="build/fuzz/runs/$t"
    corpus="build/fuzz/corpus/$t"
    seeds="fuzz/corpus/$(corpus_of "$t")"
    rm -rf "$run"
    mkdir -p "$run" "$corpus"
    for seed in "$seeds"/*; do
        [[ -e "$corpus/${seed##*/}" ]] || cp "$seed" "$corpus/"
    done
    dict=()
    [[ -f "fuzz/$(corpus_of "$t").dict" ]] && dict=("-dict=fuzz/$(corpus_of "$t").dict")
    # A hang is an input that takes 10 s; the log keeps libFuzzer's status lines and any report.
    # shellcheck disable=SC2086  # FLIPCROWD_FUZZ_ARGS is a list of flags
    build/fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$run/" "${dict[@]}" ${FLIPCROWD_FUZZ_ARGS:-} "$corpus" >"$run/log" 2>&1 &
    pids+=($!)
done
status=()
for i in "${!pids[@]}"; do
    rc=0
    wait "${pids[$i]}" || rc=$?
    status+=("$rc")
done

failed=0
printf '%-14s %14s %8s %9s  %s\n' target executions cov ft crashes
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    run="build/fuzz/runs/$t"
    execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$run/log" | grep -o '[0-9]*$' | tail -1 || true)"
    # -fork prints no final stats; its last status line has the count.
    [[ -n "$execs" ]] || execs="$(grep -o '^#[0-9]*' "$run/log" | tail -1 | tr -d '#' || true)"
    cov="$(grep -o 'cov: [0-9]*' "$run/log" | tail -1 | grep -o '[0-9]*' || true)"
    ft="$(grep -o 'ft: [0-9]*' "$run/log" | tail -1 | grep -o '[0-9]*' || true)"
    mapfile -t found < <(find "$run" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | sort)
    printf '%-14s %14s %8s %9s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${#found[@]}"
    if ((${#found[@]} > 0 || status[i] != 0)); then
        failed=1
        echo "  $t failed (exit status ${status[i]}); log: $run/log"
        for f in "${found[@]}"; do echo "  reproduce: build/fuzz/fuzz/fuzz_$t $f"; done
    fi
done
exit "$failed"
