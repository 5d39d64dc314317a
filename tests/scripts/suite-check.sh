#!/usr/bin/env bash
# The test command passes only when every test the build lists ran and passed: a build with no
# tests (configured with QUILLMARSH_BUILD_TESTS=OFF), a skipped test or a disabled one fails the
# Release suite and the sanitizer suite alike. The real scripts run against small build folders;
# a stand-in for cmake "configures" each with the case's tests and builds nothing, and ctest and
# Xvfb are the real ones. Usage: suite-check.sh SOURCE_ROOT
set -uo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/bin" "$work/cases"
cat >"$work/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
# Configuring (-B FOLDER) gives the folder the case's tests, or none where the tests are left
# out (-DQUILLMARSH_BUILD_TESTS=OFF); building does nothing.
tests="$CASE_TESTS" folder=""
while [ "$#" -gt 0 ]; do
    case "$1" in
        -B) folder="$2" ;;
        -DQUILLMARSH_BUILD_TESTS=OFF) tests="" ;;
    esac
    shift
done
if [ -n "$folder" ]; then
    mkdir -p "$folder"
    [ -z "$tests" ] || cp "$tests" "$folder/CTestTestfile.cmake"
fi
STANDIN
chmod +x "$work/bin/cmake"

# The tests of each case, as gtest_discover_tests writes them: a skipped test says so.
passing='add_test(Suite.Passes "true")
add_test(Suite.AlsoPasses "true")'
skipping='add_test(Suite.Skips "sh" "-c" "echo \"[  SKIPPED ] no small disk\"")
set_tests_properties(Suite.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")'
printf '' >"$work/cases/none"
printf '%s\n' "$passing" >"$work/cases/passing"
printf '%s\n%s\n' "$passing" "$skipping" >"$work/cases/skipping"
printf '%s\n%s\n' "$passing" 'add_test(Suite.Disabled "true")
set_tests_properties(Suite.Disabled PROPERTIES DISABLED TRUE)' >"$work/cases/disabled"
printf '%s\n%s\n' "$passing" 'add_test(Suite.Fails "false")' >"$work/cases/failing"

# run SUITE CASE [VARIABLE=VALUE...]: the suite's script on a fresh build folder holding the
# case's tests, with nothing of a CI run around it (no kept test costs, no phase log).
run() {
    local suite="$1" case="$2"
    local build="$work/build-$suite-$case"
    shift 2
    rm -rf "$build"
    local tests=""
    [ "$case" = none ] || tests="$work/cases/$case"
    mkdir -p "$build"
    [ -z "$tests" ] || [ "$suite" = release ] || cp "$tests" "$build/CTestTestfile.cmake"
    local clean=(env -u QUILLMARSH_TEST_COSTS -u QUILLMARSH_PHASE_LOG -u QUILLMARSH_CMAKE_ARGS
        -u QUILLMARSH_DISPLAY_TESTS -u QUILLMARSH_ALLOWED_SKIPS PATH="$work/bin:$PATH" CASE_TESTS="$tests"
        QUILLMARSH_TEST_JOBS=1 "$@")
    case "$suite" in
        release) "${clean[@]}" QUILLMARSH_SKIP_SANITIZE=1 QUILLMARSH_BUILD_DIR="$build" \
            timeout 120 bash "$root/scripts/run-tests.sh" ;;
        # The suite only: the fuzz targets come after it, and a failing suite stops before them.
        sanitizer) "${clean[@]}" QUILLMARSH_OWN_DISPLAY=1 QUILLMARSH_SANITIZE_DIR="$build" \
            timeout 120 bash "$root/scripts/sanitize-and-fuzz.sh" run ;;
    esac
}

# expect SUITE CASE STATUS_WANTED OUTPUT_WANTED [VARIABLE=VALUE...]; the sanitizer suite must
# fail before the fuzz targets (which these build folders lack) can.
expect() {
    local suite="$1" case="$2" want_status="$3" want="$4" output status=0
    shift 4
    output="$(run "$suite" "$case" "$@" 2>&1)" || status=$?
    if { [ "$want_status" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$want_status" != 0 ] && [ "$status" -eq 0 ]; } \
        || ! grep -q -- "$want" <<<"$output" || grep -q -- "== Fuzz targets" <<<"$output"; then
        echo "FAILED: $suite suite, $case tests $* (status $status, wanted $want_status)"
        printf '%s\n' "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $suite suite, $case tests $*"
    fi
}

expect release none 1 "lists no tests"
expect release passing 1 "lists no tests" QUILLMARSH_CMAKE_ARGS=-DQUILLMARSH_BUILD_TESTS=OFF
expect release passing 0 "Release suite"
expect release skipping 1 "Suite.Skips (Skipped)"
expect release skipping 0 "Release suite" "QUILLMARSH_ALLOWED_SKIPS=Suite\.Skips"
expect release skipping 1 "Suite.Skips (Skipped)" "QUILLMARSH_ALLOWED_SKIPS=Suite\.Other"
expect release disabled 1 "Suite.Disabled (Disabled)" "QUILLMARSH_ALLOWED_SKIPS=Suite\..*"
expect release failing 1 "Release suite.*FAILED"
expect sanitizer none 1 "lists no tests"
expect sanitizer skipping 1 "Suite.Skips (Skipped)"
expect sanitizer failing 1 "Sanitizer suite.*FAILED"

# The run's phase log holds the run's own phases. A test that runs phases of its own (the checks
# of the phase helpers do) keeps them out of it: a green CI run once ended its log with two
# FAILED phases that were those checks' own.
cat >"$work/own-phase.sh" <<SCRIPT
. "$root/scripts/phases.sh"
phase "A test's own phase" false || true
SCRIPT
own_phase='add_test(Suite.RunsAPhase "bash" "'"$work/own-phase.sh"'")'
printf '%s\n%s\n' "$passing" "$own_phase" >"$work/cases/phases"
# (The sanitizer suite fails here before the fuzz targets these folders lack.)
printf '%s\n%s\nadd_test(Suite.Fails "false")\n' "$passing" "$own_phase" >"$work/cases/phases-failing"
for run_case in "release phases 0 Release suite" "sanitizer phases-failing 1 Sanitizer suite.*FAILED"; do
    read -r suite case status want <<<"$run_case"
    rm -f "$work/run-phases.log"
    expect "$suite" "$case" "$status" "$want" QUILLMARSH_PHASE_LOG="$work/run-phases.log"
    if grep -q "A test's own phase" "$work/run-phases.log" 2>/dev/null || ! grep -qi "^$suite suite" "$work/run-phases.log"; then
        echo "FAILED: the $suite suite's phase log holds other than its own phase:"
        sed 's/^/    /' "$work/run-phases.log" 2>/dev/null
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
