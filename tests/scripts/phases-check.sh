#!/usr/bin/env bash
# A phase fails when any of its steps fails, not only its last: a script running a function as a
# phase, and CI's run with it, must stop and report the failure. Usage: phases-check.sh SOURCE_ROOT
set -uo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A script as the build scripts are written: set -e, phases.sh sourced, a function as a phase.
cat >"$work/script.sh" <<SCRIPT
set -euo pipefail
. "$root/scripts/phases.sh"
export QUILLMARSH_PHASE_LOG="$work/phases.log"
configure_then_build() {
    echo "configure"
    \$FIRST_STEP
    echo "build ran"
}
phase "Two steps" configure_then_build
echo "script went on"
SCRIPT

# expect NAME FIRST_STEP STATUS_WANTED OUTPUT_WANTED OUTPUT_NOT_WANTED
expect() {
    local name="$1" step="$2" want_status="$3" want="$4" not_wanted="$5" output status=0
    output="$(FIRST_STEP="$step" bash "$work/script.sh" 2>&1)" || status=$?
    if { [ "$want_status" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$want_status" != 0 ] && [ "$status" -eq 0 ]; } \
        || ! grep -q -- "$want" <<<"$output" || grep -q -- "$not_wanted" <<<"$output"; then
        echo "FAILED: $name (status $status)"
        printf '%s\n' "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

expect "a failing first step fails the phase and the script" false 1 "Two steps.*FAILED" "build ran"
expect "the failing phase is in the phase log" false 1 "configure" "script went on"
grep -q "Two steps.*FAILED" "$work/phases.log" || { echo "FAILED: no failed line in the phase log"; failures=$((failures + 1)); }
rm -f "$work/phases.log"
expect "a phase whose steps all pass goes on" true 0 "script went on" "FAILED"
[ "$failures" -eq 0 ]
