#!/usr/bin/env bash
# Builds and runs every test: the sanitizer job and the short fuzzing run
# (scripts/sanitize-and-fuzz.sh; QUILLMARSH_SKIP_SANITIZE=1 leaves them out), then the Release
# suite, whose summary and wall time end the output. Each Release test runs in an X display of
# its own (Xvfb, whatever its screen size; scripts/displays.sh): their real pointer and key events
# never reach the desktop's windows, and no window manager moves their windows.
# Release tests run three per core, each on its display (QUILLMARSH_TEST_JOBS sets how many at
# once): most of them wait on timers and the X server, and at two per core on two cores the
# processors stood a third idle. The sanitizer suite keeps two per core and one more
# (sanitize-and-fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_BUILD_DIR:-$root/build}"
# shellcheck source=phases.sh
. "$root/scripts/phases.sh"
# shellcheck source=whole-suite.sh
. "$root/scripts/whole-suite.sh"
# shellcheck source=displays.sh
. "$root/scripts/displays.sh"
# Stopped by any signal, it stops the suites, the tests, their displays and the build beside.
stop_all_on_signal
# Nothing the tests start asks the maker's notice server; tests start their own on 127.0.0.1.
export QUILLMARSH_MESSAGE_SERVER="${QUILLMARSH_MESSAGE_SERVER:-off}"
release_jobs="${QUILLMARSH_TEST_JOBS:-$(( 3 * $(nproc) ))}"

if [ "${QUILLMARSH_SKIP_SANITIZE:-0}" = "1" ]; then
    phase "Release build" "$root/scripts/build.sh"
else
    run_child "$root/scripts/sanitize-and-fuzz.sh" build
    # The sanitizer suite's GUI tests take turns on its two displays, and once the other tests
    # are done the processors do not stand full. The Release build runs beside the suite and the
    # fuzz targets at the lowest priority, on what they leave; its log follows theirs, and its
    # failure fails the run.
    phase_beside "Release build" "$root/scripts/build.sh"
    run_child "$root/scripts/sanitize-and-fuzz.sh" run
    echo "== Release build (beside the sanitizer job)"
    phase_wait_beside
fi

echo "== Release build: every test"
cd "$build"
restore_test_costs "$build" release
status=0
phase "Release suite" ctest_on_displays "$build" "$release_jobs" --output-on-failure || status=$?
keep_test_costs "$build" release
exit "$status"
