#!/usr/bin/env bash
# A termination sent to the test command itself (a CI runner's cancel, `timeout`, a plain
# `kill PID`, not to its whole group) stops everything the run started: the build beside, ctest,
# the tests, the X servers (xvfb-run's too) and the fuzz targets. The real scripts run against
# small build folders; a stand-in for cmake "configures" each with the case's tests and builds
# the Release folder slowly; ctest, xvfb-run and Xvfb are the real ones.
# Usage: stop-check.sh SOURCE_ROOT
set -uo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
work="$(mktemp -d)"
failures=0
# Every process of a run carries this in its environment, so what a run leaves is found.
token="QUILLMARSH_STOP_CHECK=$work"

left_of_run() {
    grep -alF -- "$token/$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | sort -un
}
clean_up() {
    local pids
    pids="$(grep -alF -- "$token" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)"
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
    rm -rf "$work"
}
trap clean_up EXIT

mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
# Configuring (-B FOLDER) gives the folder the case's tests; building SLOW_BUILD takes until it
# is stopped, building any other folder does nothing.
folder="" building=""
while [ "$#" -gt 0 ]; do
    case "$1" in
        -B) folder="$2" ;;
        --build) building="$2" ;;
    esac
    shift
done
if [ -n "$folder" ]; then
    mkdir -p "$folder"
    cp "$CASE_TESTS" "$folder/CTestTestfile.cmake"
fi
if [ -n "$building" ] && [ "$building" = "$SLOW_BUILD" ]; then
    touch "$MARKS/build"
    exec sleep 300
fi
exit 0
STANDIN
chmod +x "$work/bin/cmake"

printf 'add_test(Suite.Passes "true")\n' >"$work/passing"
printf 'add_test(Suite.Slow "sh" "-c" "touch \\"$MARKS/test\\"; exec sleep 300")\n' >"$work/slow"

# Fuzz targets that run until they are stopped, in a sanitizer build folder of its own.
fuzz_folder() {
    local folder="$1" target
    mkdir -p "$folder/fuzz"
    cp "$work/passing" "$folder/CTestTestfile.cmake"
    for target in fuzz_state fuzz_preset_file fuzz_preset_list fuzz_favourites fuzz_second_store \
        fuzz_notice_reply fuzz_news_feed; do
        printf '#!/bin/sh\ntouch "$MARKS/fuzz"\nexec sleep 300\n' >"$folder/fuzz/$target"
        chmod +x "$folder/fuzz/$target"
    done
}

# The processes of a run whose command line names the file, as `pkill -f FILE` picks them: the
# script, its subshells, and a wrapper such as xvfb-run that runs it again.
named_after() {
    local file="$1" run="$2" pid
    for pid in $(left_of_run "$run"); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$file" && echo "$pid"
    done
}

# stop NAME MARKS_WANTED TESTS WHOM SCRIPT ARGS... [-- VARIABLE=VALUE...]: starts the script with
# the case's tests (each mark: build, test, fuzz), waits until each says its slow part runs,
# terminates the script alone (WHOM "script") or at once every process named after it (WHOM
# "named") and expects nothing of the run left 2 s after it ended.
stop() {
    local name="$1" marks="$2" tests="$3" whom="$4" case="$work/$1"
    shift 4
    local script=() settings=()
    while [ "$#" -gt 0 ] && [ "$1" != -- ]; do script+=("$1"); shift; done
    [ "$#" -eq 0 ] || shift
    settings=("$@")
    mkdir -p "$case/marks"
    env -u QUILLMARSH_TEST_COSTS -u QUILLMARSH_SKIP_SANITIZE -u QUILLMARSH_PHASE_LOG -u QUILLMARSH_CMAKE_ARGS -u QUILLMARSH_DISPLAY_TESTS \
        -u QUILLMARSH_ALLOWED_SKIPS -u QUILLMARSH_OWN_DISPLAY PATH="$work/bin:$PATH" "$token/$name" \
        CASE_TESTS="$work/$tests" MARKS="$case/marks" QUILLMARSH_TEST_JOBS=2 QUILLMARSH_JOBS=2 \
        QUILLMARSH_BUILD_DIR="$case/build" QUILLMARSH_SANITIZE_DIR="$case/build-sanitize" SLOW_BUILD="" \
        "${settings[@]}" bash "${script[@]}" >"$case/log" 2>&1 &
    local pid=$! mark waited
    # Each slow part is waited for as long as the script runs: a busy machine takes its time to
    # get there, and a script that ends without it has failed.
    for mark in $marks; do
        until [ -e "$case/marks/$mark" ] || ! kill -0 "$pid" 2>/dev/null; do
            sleep 0.1
        done
    done
    local missing=""
    for mark in $marks; do [ -e "$case/marks/$mark" ] || missing="$missing $mark"; done
    if [ "$whom" = named ]; then
        # shellcheck disable=SC2046
        kill -TERM $(named_after "${script[0]}" "$name") 2>/dev/null
    else
        kill -TERM "$pid" 2>/dev/null
    fi
    # A script that holds the signal until its foreground step ends has not stopped.
    for ((waited = 0; waited < 300; waited++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    local status=0 left="" ended=yes
    if kill -0 "$pid" 2>/dev/null; then
        ended=no
        kill -KILL "$pid"
    fi
    wait "$pid" || status=$?
    for ((waited = 0; waited < 20; waited++)); do
        left="$(left_of_run "$name")"
        [ -n "$left" ] || break
        sleep 0.1
    done
    if [ -n "$missing" ] || [ -n "$left" ] || [ "$ended" = no ] || [ "$status" -eq 0 ]; then
        echo "FAILED: $name (status $status, ended: $ended${missing:+, never started:$missing})"
        local pid_left
        for pid_left in $left; do echo "    left running: $(tr '\0' ' ' <"/proc/$pid_left/cmdline" 2>/dev/null)"; done
        sed 's/^/    /' "$case/log"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

# The whole command: the Release build beside the sanitizer job, then the fuzz targets.
fuzz_folder "$work/whole/build-sanitize"
stop whole "build fuzz" passing script "$root/scripts/run-tests.sh" -- SLOW_BUILD="$work/whole/build"
# The Release suite on its displays.
stop release test slow script "$root/scripts/run-tests.sh" -- QUILLMARSH_SKIP_SANITIZE=1
# The sanitizer suite under xvfb-run and its second display, stopped alone and with every process
# that names it at once: a middle one that dies first must not leave what it started.
for whom in script named; do
    mkdir -p "$work/sanitizer-$whom/build-sanitize"
    cp "$work/slow" "$work/sanitizer-$whom/build-sanitize/CTestTestfile.cmake"
    stop "sanitizer-$whom" test slow "$whom" "$root/scripts/sanitize-and-fuzz.sh" run
done
[ "$failures" -eq 0 ]
