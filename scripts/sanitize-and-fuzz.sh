#!/usr/bin/env bash
# The sanitizer job and the short fuzzing run: one Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (Clang, for libFuzzer) of the shared code, QuillmarshTests and the
# fuzz targets; the whole QuillmarshTests suite, then each fuzz target for a short while.
# Any finding fails. QUILLMARSH_FUZZ_SECONDS sets the time per target (default 20),
# QUILLMARSH_JOBS the parallel compile jobs and fuzz targets (default: one per core),
# QUILLMARSH_TEST_JOBS the tests run at once (default: two per core and one more; see run-tests.sh).
# Usage: sanitize-and-fuzz.sh [all|build|run]: "build" only builds, "run" runs the suite and the
# fuzz targets of an earlier build (scripts/run-tests.sh runs the Release build between them).
set -euo pipefail
steps="${1:-all}"
case "$steps" in
    all | build | run) ;;
    *) echo "usage: $0 [all|build|run]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_SANITIZE_DIR:-$root/build-sanitize}"
seconds="${QUILLMARSH_FUZZ_SECONDS:-20}"
jobs="${QUILLMARSH_JOBS:-$(nproc)}"
test_jobs="${QUILLMARSH_TEST_JOBS:-$(( 2 * $(nproc) + 1 ))}"
# shellcheck source=phases.sh
. "$root/scripts/phases.sh"
# shellcheck source=whole-suite.sh
. "$root/scripts/whole-suite.sh"
# shellcheck source=displays.sh
. "$root/scripts/displays.sh"
# Stopped by any signal, it stops the build, the suite, the displays and the fuzz targets.
stop_all_on_signal
targets=(fuzz_state fuzz_preset_file fuzz_preset_list fuzz_favourites fuzz_second_store fuzz_notice_reply fuzz_news_feed fuzz_font fuzz_patch_messages)
# The largest saved state the plug-in accepts: the state target runs with inputs up to it.
state_cap=$((4 * 1024 * 1024))

# The whole job runs under one X server of its own, whatever its screen size, as the Release
# suite does (scripts/run-tests.sh). Not exec'd: xvfb-run, stopped, would leave its server and
# the job running, so this script stays to stop them.
if [ "$steps" != build ] && [ "${QUILLMARSH_OWN_DISPLAY:-0}" != "1" ]; then
    export QUILLMARSH_OWN_DISPLAY=1
    status=0
    # (xvfb-run adds -nolisten tcp itself.)
    run_child xvfb-run -a -s "${xvfb_options[*]}" "$0" "$@" || status=$?
    exit "$status"
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
sanitizer_build() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DQUILLMARSH_SANITIZE=ON -DQUILLMARSH_BUILD_FUZZERS=ON \
        -DQUILLMARSH_BUILD_PLUGINS=OFF -DQUILLMARSH_BUILD_BENCHMARKS=OFF
    cmake --build "$build" -j "$jobs" --target QuillmarshTests "${targets[@]}"
}
if [ "$steps" != run ]; then
    phase "Sanitizer build" sanitizer_build
fi
[ "$steps" != build ] || exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== Sanitizer build: QuillmarshTests"
restore_test_costs "$build" sanitizer
# The suite runs on two displays, each of whose lock lets one GUI test at a time move the pointer.
# (On displays of their own, as the Release suite runs, the sanitized GUI tests ran four at once
# and on two cores starved each other's timers: undo debounces and preview blinks came late.)
# A test waiting for a display holds one of ctest's jobs, and the GUI tests, long as they wait,
# start first: on two cores three of four jobs waited for most of the suite, and the rest ran
# after the last GUI test. So the tests that took a display last time (kept with the test costs)
# ask for so large a share of a display that it holds two of them at most, one running and the
# next started and waiting (a test's start and end take a while in this build, and a display
# stood idle with none waiting), and every other job goes to tests that need no display. With
# one display the GUI tests ran one after another, most of their time waiting on timers and the
# X server with a core to spare, and the whole suite waited on them. A first run has no list:
# every test then takes either display, and the locks keep it right.
display_tests="$build/Testing/display-tests.txt"
mkdir -p "$build/Testing"
if [ ! -f "$display_tests" ] && [ -n "${QUILLMARSH_TEST_COSTS:-}" ] &&
    [ -f "$QUILLMARSH_TEST_COSTS/sanitizer-display-tests.txt" ]; then
    cp "$QUILLMARSH_TEST_COSTS/sanitizer-display-tests.txt" "$display_tests"
fi
display_log="$(mktemp)"
# The second display, beside the one the job runs under (one job at a time needs none). An early
# exit ends it with all else the script started (stop_all_on_signal).
second_display="$(mktemp)"
second_server=""
second_id=""
if [ "$test_jobs" -gt 1 ]; then
    start_xvfb "$second_display"
    second_server=$started_xvfb
    second_id="$(xvfb_display_number "$second_display")"
fi
# A GUI test's share: two fit on a display beside every other job, a third does not.
export QUILLMARSH_DISPLAY_SHARE=$((test_jobs + 1))
display_slots=$((2 * QUILLMARSH_DISPLAY_SHARE + test_jobs))
first_id="${DISPLAY:-}"
first_id="$(tr -dc '0-9' <<<"${first_id%%.*}")"
# Each display has a settings manager, as the Release suite's do (scripts/displays.sh).
settings_folder="$(mktemp -d)"
settings_managers=()
for id in "$first_id" "$second_id"; do
    [ -n "$id" ] || continue
    start_settings_manager "$id" "$settings_folder/settings-$id"
    [ -z "$started_settings_manager" ] || settings_managers+=("$started_settings_manager")
done
displays="{\"id\": \"${first_id:-shared}\", \"slots\": $display_slots}"
[ -z "$second_id" ] || displays="$displays, {\"id\": \"$second_id\", \"slots\": $display_slots}"
rm -f "$second_display"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' "$displays" \
    >"$build/Testing/display-turns.json"
status=0
export QUILLMARSH_DISPLAY_TESTS="$display_tests" QUILLMARSH_DISPLAY_TESTS_LOG="$display_log"
phase "Sanitizer suite" ctest_whole_suite "$build" --output-on-failure -j "$test_jobs" \
    --resource-spec-file Testing/display-turns.json || status=$?
for server in "${settings_managers[@]}" "$second_server"; do
    [ -n "$server" ] || continue
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
done
rm -rf "$settings_folder"
unset QUILLMARSH_DISPLAY_TESTS QUILLMARSH_DISPLAY_TESTS_LOG
keep_test_costs "$build" sanitizer
# A run that stopped early saw only some of the GUI tests: it adds to the list rather than replacing it.
if [ "$status" -eq 0 ]; then
    sort -u "$display_log" >"$display_tests"
else
    sort -u "$display_log" "$display_tests" -o "$display_tests" 2>/dev/null || sort -u "$display_log" >"$display_tests"
fi
rm -f "$display_log"
if [ -n "${QUILLMARSH_TEST_COSTS:-}" ]; then
    mkdir -p "$QUILLMARSH_TEST_COSTS"
    cp "$display_tests" "$QUILLMARSH_TEST_COSTS/sanitizer-display-tests.txt"
fi
[ "$status" -eq 0 ] || exit "$status"

# Large states near the cap, made here rather than kept in the repository: one long attribute
# and many duplicate entries, each of which a saved state once carried on past the cap.
large_state_seeds() {
    local folder="$1"
    mkdir -p "$folder"
    { printf '<Parameters note="'; head -c 1100000 /dev/zero | tr '\0' '>'
      printf '"><PARAM id="threshold" value="-7"/><PARAM id="range" value="-9"/></Parameters>'; } >"$folder/long-attribute"
    { printf '<Parameters><PARAM id="threshold" value="-7"/><PARAM id="range" value="-9"/>'
      printf '<PARAM id="threshold" value="-30"/>%.0s' $(seq 119000)
      printf '</Parameters>'; } >"$folder/duplicate-entries"
}

# Kerning tables of 48 and 120 KB: a face's own subtable, then 6-byte subtables that overlap, each
# counting 65,535 pairs (a reader that walked them all listed some N^2 / 2 pairs, N of them).
large_kern_seeds() {
    local folder="$1" size units
    mkdir -p "$folder"
    for size in 48 120; do
        units=$(( (size * 1024 - 30) / 6 ))
        { printf '\x00\x00\xff\xff\x00\x00\x00\x1a\x00\x01\x00\x02\x00\x00\x00\x00\x00\x00'
          printf '\x00\x01\x00\x02\xff\xb0\x00\x02\x00\x01\xff\xb0'
          printf '\xff\xff\x00\x06\x00\x01%.0s' $(seq "$units"); } >"$folder/overlapping-$size-kb"
    done
}

echo "== Fuzz targets, ${seconds} s each plus their seed corpus, ${jobs} at a time"
# One target: its seeds, its dictionary and its options; the log goes to fuzz-<target>.log.
fuzz_one() {
    local target="$1"
    local name="${target#fuzz_}"
    local corpus="$build/fuzz-corpus/$name"
    local artefacts="$build/fuzz-artefacts/"
    mkdir -p "$corpus" "$artefacts"
    local log="$build/fuzz-$target.log"
    local dict="$root/fuzz/xml.dict"
    [ -f "$root/fuzz/$name.dict" ] && dict="$root/fuzz/$name.dict"
    local seeds=("$root/fuzz/corpus/$name")
    local options=(-timeout=10) rss=2048
    if [ "$target" = fuzz_font ]; then
        # A face's reader stays within its file's size: far below what a walk of those tables took.
        large_kern_seeds "$build/fuzz-large-seeds/$name"
        seeds+=("$build/fuzz-large-seeds/$name")
        rss=1024
    fi
    if [ "$target" = fuzz_state ]; then
        # A state near the cap takes seconds in this build (two instances restore it).
        large_state_seeds "$build/fuzz-large-seeds/$name"
        seeds+=("$build/fuzz-large-seeds/$name")
        options=(-timeout=60 -max_len="$state_cap")
    fi
    "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb="$rss" -print_final_stats=1 \
        "${options[@]}" -dict="$dict" -artifact_prefix="$artefacts" "$corpus" "${seeds[@]}" >"$log" 2>&1
}

# Each target is one process on one core: they run side by side, each for its full time.
fuzz_all() {
    local target failed=0
    for target in "${targets[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        rm -f "$build/fuzz-$target.status"
        { status=0; fuzz_one "$target" || status=$?; echo "$status" >"$build/fuzz-$target.status"; } &
    done
    wait
    for target in "${targets[@]}"; do
        echo "-- $target"
        if [ "$(cat "$build/fuzz-$target.status" 2>/dev/null)" != 0 ]; then
            tail -n 60 "$build/fuzz-$target.log"
            echo "$target found a fault (input saved under $build/fuzz-artefacts/)"
            failed=1
            continue
        fi
        grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs)" "$build/fuzz-$target.log" || true
    done
    return "$failed"
}
phase "Fuzz targets" fuzz_all
