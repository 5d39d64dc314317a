# Sourced by the scripts: ctest_whole_suite BUILD [CTEST ARGS...] runs ctest in BUILD and passes
# only when every test the build lists ran and passed. ctest alone passes a build with no tests
# (one configured with QUILLMARSH_BUILD_TESTS=OFF: "No tests were found!!!") and counts a skipped
# or disabled test as no failure, so a run that tested nothing, or less than it should, looked
# green. A test that skips itself only where a machine lacks something may skip there when its
# name matches QUILLMARSH_ALLOWED_SKIPS (an extended regular expression; unset, none may).
ctest_whole_suite() {
    local build="$1" log listed passed status=0 not_run unexpected allowed
    shift
    local -
    set -o pipefail
    listed="$(cd "$build" && ctest -N "$@" 2>/dev/null | sed -n 's/^Total Tests: //p')" || true
    log="$(mktemp)"
    # The run's phase log is for the run's own phases: the checks of the phase helpers run
    # phases of their own, and their failing ones ended a green run's log as FAILED.
    (cd "$build" && env -u QUILLMARSH_PHASE_LOG ctest --no-tests=error "$@") 2>&1 | tee "$log" || status=$?
    # "12/345 Test  #67: Suite.Name .....   Passed    1.23 sec"; the others say Failed,
    # Skipped or Not Run, and those that did not run are listed again under the summary.
    passed="$(grep -cE '^ *[0-9]+/[0-9]+ +Test +#[0-9]+: .*[ .]Passed +[0-9.]+ sec' "$log")" || true
    not_run="$(sed -n '/^The following tests did not run:/,/^$/{/^[[:space:]]*[0-9]\{1,\} - /p}' "$log")"
    unexpected="$not_run"
    if [ -n "${QUILLMARSH_ALLOWED_SKIPS:-}" ] && [ -n "$not_run" ]; then
        unexpected="$(grep -vE -- " - (${QUILLMARSH_ALLOWED_SKIPS}) \(Skipped\)\$" <<<"$not_run")" || true
    fi
    rm -f "$log"
    if [ "${listed:-0}" -eq 0 ]; then
        echo "ctest lists no tests in $build: was it configured with QUILLMARSH_BUILD_TESTS=OFF?" >&2
        return 1
    fi
    if [ -n "$unexpected" ]; then
        echo "These tests did not run, and nothing expects them to skip (QUILLMARSH_ALLOWED_SKIPS):" >&2
        printf '%s\n' "$unexpected" >&2
        [ "$status" -ne 0 ] || status=1
    fi
    allowed="$(grep -c . <<<"$not_run")" || true
    [ -n "$unexpected" ] || [ "$passed" -eq $((listed - allowed)) ] || {
        echo "$passed of the $listed tests listed passed, and $allowed skipped where allowed" >&2
        [ "$status" -ne 0 ] || status=1
    }
    return "$status"
}
