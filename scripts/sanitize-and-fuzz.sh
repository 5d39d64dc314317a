#!/usr/bin/env bash
# The sanitizer job and the short fuzzing run: one Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (Clang, for libFuzzer) of the shared code, QuillmarshTests and the
# fuzz targets; the whole QuillmarshTests suite, then each fuzz target for a short while.
# Any finding fails. QUILLMARSH_FUZZ_SECONDS sets the time per target (default 20),
# QUILLMARSH_JOBS the parallel jobs (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_SANITIZE_DIR:-$root/build-sanitize}"
seconds="${QUILLMARSH_FUZZ_SECONDS:-20}"
jobs="${QUILLMARSH_JOBS:-$(nproc)}"
targets=(fuzz_state fuzz_preset_file fuzz_preset_list fuzz_favourites fuzz_second_store)

# The whole job runs under one X server of its own, whatever its screen size, as the Release
# suite does (scripts/run-tests.sh).
if [ "${QUILLMARSH_OWN_DISPLAY:-0}" != "1" ]; then
    QUILLMARSH_OWN_DISPLAY=1 exec xvfb-run -a "$0" "$@"
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLMARSH_SANITIZE=ON -DQUILLMARSH_BUILD_FUZZERS=ON \
    -DQUILLMARSH_BUILD_PLUGINS=OFF -DQUILLMARSH_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs" --target QuillmarshTests "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== Sanitizer build: QuillmarshTests"
(cd "$build" && ctest --output-on-failure -j "$jobs")

echo "== Fuzz targets, ${seconds} s each plus their seed corpus"
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/${target#fuzz_}"
    artefacts="$build/fuzz-artefacts/"
    mkdir -p "$corpus" "$artefacts"
    log="$build/fuzz-$target.log"
    echo "-- $target"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -dict="$root/fuzz/xml.dict" -artifact_prefix="$artefacts" "$corpus" "$root/fuzz/corpus/${target#fuzz_}" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target found a fault (input saved under $artefacts)"
        exit 1
    fi
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs)" "$log" || true
done
