#!/usr/bin/env bash
# A phase fails when any of its steps fails, not only its last: a script running a function as a
# phase, and CI's run with it, must stop and report the failure. The same holds for a phase run
# in the background beside another. Usage: phases-check.sh SOURCE_ROOT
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

# expect SCRIPT NAME FIRST_STEP STATUS_WANTED OUTPUT_WANTED OUTPUT_NOT_WANTED
expect() {
    local script="$1" name="$2" step="$3" want_status="$4" want="$5" not_wanted="$6" output status=0
    output="$(FIRST_STEP="$step" bash "$script" 2>&1)" || status=$?
    if { [ "$want_status" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$want_status" != 0 ] && [ "$status" -eq 0 ]; } \
        || ! grep -q -- "$want" <<<"$output" || grep -q -- "$not_wanted" <<<"$output"; then
        echo "FAILED: $name (status $status)"
        printf '%s\n' "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

expect "$work/script.sh" "a failing first step fails the phase and the script" false 1 "Two steps.*FAILED" "build ran"
expect "$work/script.sh" "the failing phase is in the phase log" false 1 "configure" "script went on"
grep -q "Two steps.*FAILED" "$work/phases.log" || { echo "FAILED: no failed line in the phase log"; failures=$((failures + 1)); }
rm -f "$work/phases.log"
expect "$work/script.sh" "a phase whose steps all pass goes on" true 0 "script went on" "FAILED"

# A phase run beside the foreground (the Release build beside the sanitizer suite): its failure
# is the caller's when it waits for it, it runs at the lowest priority, and stopping it ends
# what it started.
cat >"$work/beside.sh" <<SCRIPT
set -euo pipefail
. "$root/scripts/phases.sh"
export QUILLMARSH_PHASE_LOG="$work/beside-phases.log"
build_beside() {
    echo "nice \$(cut -d' ' -f19 /proc/\$BASHPID/stat)"
    \$FIRST_STEP
    echo "build beside ran"
}
phase_beside "Beside" build_beside
echo "foreground ran"
phase_wait_beside
echo "script went on"
SCRIPT
expect "$work/beside.sh" "a failing phase beside fails the script when waited for" false 1 "Beside.*FAILED" "script went on"
expect "$work/beside.sh" "it stops at its failing step" false 1 "foreground ran" "build beside ran"
order="$(FIRST_STEP=true bash "$work/beside.sh" 2>&1 | grep -n -e "foreground ran" -e "^nice" | cut -d: -f2 | tr '\n' ' ')"
[ "$order" = "foreground ran nice 19 " ] || { echo "FAILED: the output of the phase beside does not follow the foreground's: $order"; failures=$((failures + 1)); }
grep -q "Beside.*FAILED" "$work/beside-phases.log" || { echo "FAILED: no failed line for the phase beside"; failures=$((failures + 1)); }
expect "$work/beside.sh" "a passing phase beside goes on" true 0 "script went on" "FAILED"
expect "$work/beside.sh" "it runs at the lowest priority" true 0 "nice 19" "nice 0"

# Stopping it ends its whole tree, however deep, what it started in the background and left
# (its parent gone, it is no longer in the tree), and the caller goes on at once.
cat >"$work/stop.sh" <<SCRIPT
set -euo pipefail
. "$root/scripts/phases.sh"
deep() {
    bash -c 'sleep infinity >/dev/null 2>&1 & echo \$! >"$work/left.pid"'
    bash -c 'echo \$\$ >"$work/deep.pid"; sleep infinity'
}
phase_beside "Deep" deep
until [ -s "$work/deep.pid" ] && [ -s "$work/left.pid" ]; do sleep 0.1; done
echo "started"
phase_stop_beside
echo "stopped"
SCRIPT
# The stops below return only once no process of theirs is found, so what they ended is gone by
# then, or a zombie, or still exiting (its memory already freed): any other is still running.
still_running() {
    local stat state flags
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    # "pid (name) state ppid pgrp session tty tpgid flags ...": the name may hold spaces.
    stat="${stat##*) }"
    read -r state _ _ _ _ _ flags _ <<<"$stat"
    case "$state" in Z | X) return 1 ;; esac
    # PF_EXITING
    (( (flags & 0x4) == 0 ))
}
# However long a busy machine takes, the stop returns (a stop that hangs is the suite's time-out).
bash "$work/stop.sh" >"$work/stop.out" 2>&1 &
stopper=$!
wait "$stopper" 2>/dev/null
if ! grep -q stopped "$work/stop.out"; then
    echo "FAILED: stopping the phase beside did not return to the script"
    sed 's/^/    /' "$work/stop.out"
    failures=$((failures + 1))
fi
# An interrupt from the terminal (to the caller's process group) while the phase runs beside
# stops it as well.
cat >"$work/interrupted.sh" <<SCRIPT
set -euo pipefail
. "$root/scripts/phases.sh"
phase_beside "Interrupted" bash -c 'echo \$\$ >"$work/interrupted.pid"; sleep infinity'
sleep infinity
SCRIPT
# (In a group of its own, as a terminal's job is: a plain background job would ignore interrupts.)
set -m
bash "$work/interrupted.sh" &
caller=$!
set +m
until [ -s "$work/interrupted.pid" ] || ! kill -0 "$caller" 2>/dev/null; do sleep 0.1; done
kill -INT -- "-$caller"
# An interrupted caller that does not end is the suite's time-out.
status=0
wait "$caller" 2>/dev/null || status=$?
if [ "$status" -ne 130 ]; then
    echo "FAILED: an interrupted caller ended with status $status, not 130"
    failures=$((failures + 1))
fi
# Terminated at once after it has started something, before the helper that does the stopping
# is ready for it, a script still stops what it started.
cat >"$work/early.sh" <<SCRIPT
set -euo pipefail
. "$root/scripts/phases.sh"
stop_all_on_signal
sleep infinity &
echo \$! >"$work/early.pid"
kill -TERM \$\$
sleep infinity
SCRIPT
bash "$work/early.sh" >/dev/null 2>&1
for process in deep left interrupted early; do
    if ! [ -s "$work/$process.pid" ] || still_running "$(cat "$work/$process.pid")"; then
        echo "FAILED: the stop left the $process process running"
        failures=$((failures + 1))
        [ -s "$work/$process.pid" ] && kill "$(cat "$work/$process.pid")" 2>/dev/null
    else
        echo "ok: the stop ends the $process process"
    fi
done
[ "$failures" -eq 0 ]
