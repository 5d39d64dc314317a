# Sourced by the scripts: phase NAME COMMAND... runs the command, prints how long it took and
# adds the line to $QUILLMARSH_PHASE_LOG when that is set, so CI ends its log with every phase's
# wall time. The phase fails as soon as any step of it fails: a function run as a phase stops at
# its first failing command, as a script under `set -e` does.
phase() {
    local name="$1" start status=0
    shift
    start=$(date +%s)
    # Bash ignores `set -e` in a command whose status is tested (`cmd || ...`), down through
    # every function it calls. A background subshell is not such a command, so `set -e` holds in
    # it; only the wait for it is tested. Its standard input is the caller's, as in the foreground.
    ( set -e; "$@" ) <&0 &
    wait "$!" || status=$?
    local seconds=$(( $(date +%s) - start ))
    local line
    line=$(printf '%-34s %4d s  (%dm%02ds)%s' "$name" "$seconds" $((seconds / 60)) $((seconds % 60)) \
        "$([ "$status" -eq 0 ] || echo "  FAILED")")
    echo "== time: $line"
    [ -n "${QUILLMARSH_PHASE_LOG:-}" ] && echo "$line" >>"$QUILLMARSH_PHASE_LOG"
    return "$status"
}

# ctest keeps each test's last duration in the build folder and starts the longest first; a
# fresh build folder takes them from QUILLMARSH_TEST_COSTS (a folder kept between runs) when set.
restore_test_costs() {
    local build="$1" name="$2"
    [ -n "${QUILLMARSH_TEST_COSTS:-}" ] && [ -f "$QUILLMARSH_TEST_COSTS/$name.txt" ] || return 0
    mkdir -p "$build/Testing/Temporary"
    [ -f "$build/Testing/Temporary/CTestCostData.txt" ] ||
        cp "$QUILLMARSH_TEST_COSTS/$name.txt" "$build/Testing/Temporary/CTestCostData.txt"
}
keep_test_costs() {
    local build="$1" name="$2"
    [ -n "${QUILLMARSH_TEST_COSTS:-}" ] && [ -f "$build/Testing/Temporary/CTestCostData.txt" ] || return 0
    mkdir -p "$QUILLMARSH_TEST_COSTS"
    cp "$build/Testing/Temporary/CTestCostData.txt" "$QUILLMARSH_TEST_COSTS/$name.txt"
}

# phase_beside NAME COMMAND... runs a phase in the background at nice 19, so it takes little
# more than what the foreground leaves idle, and keeps its output until phase_wait_beside prints
# it and returns the phase's status. phase_stop_beside ends it and what it started. One at a
# time. (Not SCHED_IDLE: on processors the foreground keeps busy, that gets so little time that
# a build's test discovery, a step with a time limit, could run out of it.)
# The phase runs in a process group of its own (job control on while it starts), so stopping it
# reaches what it left behind too: a process whose parent has exited is no longer in its tree.
# An interrupt from the terminal goes to the caller's group only, so until the phase is waited
# for, the caller's exit, interrupt or termination stops it (these set the caller's traps).
phase_beside() {
    quillmarsh_beside_log="$(mktemp)"
    local options="$-"
    set -m
    (
        renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
        phase "$@"
    ) >"$quillmarsh_beside_log" 2>&1 </dev/null &
    quillmarsh_beside_pid=$!
    case "$options" in *m*) ;; *) set +m ;; esac
    trap phase_stop_beside EXIT
    stop_all_on_signal
}
phase_wait_beside() {
    local status=0
    wait "$quillmarsh_beside_pid" || status=$?
    trap - EXIT
    cat "$quillmarsh_beside_log"
    rm -f "$quillmarsh_beside_log"
    quillmarsh_beside_pid=""
    return "$status"
}
phase_stop_beside() {
    [ -n "${quillmarsh_beside_pid:-}" ] || return 0
    # The group first, held still so that nothing in it starts more, then its tree: a step may
    # put its own children in groups of their own (ninja does), and those stay its children.
    local group="$quillmarsh_beside_pid"
    kill -STOP -- "-$group" 2>/dev/null || true
    quillmarsh_stop_tree "$quillmarsh_beside_pid"
    kill -TERM -- "-$group" 2>/dev/null || true
    kill -CONT -- "-$group" 2>/dev/null || true
    wait "$quillmarsh_beside_pid" 2>/dev/null || true
    rm -f "$quillmarsh_beside_log"
    quillmarsh_beside_pid=""
}
quillmarsh_stop_tree() {
    local child
    kill -STOP "$1" 2>/dev/null || true
    # Children from /proc, as procps may not be installed.
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do quillmarsh_stop_tree "$child"; done
    kill -TERM "$1" 2>/dev/null || true
    kill -CONT "$1" 2>/dev/null || true
}

# stop_all_on_signal: from then on a termination, interrupt or hangup of the calling script
# itself (a CI runner's cancel, `timeout`, a plain `kill PID`, not only a signal to its whole
# group) stops everything it started, however deep, and then the script. Bash runs a trap only
# once the foreground command has ended, so a script that uses this runs its long steps through
# `phase` or `run_child`, whose wait a signal interrupts.
# Everything the script starts from then on carries the script's own mark in its environment.
# The same signal can reach a process in the middle of the tree as well (`pkill -f SCRIPT` sends
# it to the script's subshells and to xvfb-run, which runs the script again): that one dies at
# once, its children are no longer in the script's tree, and only the mark still finds them.
stop_all_on_signal() {
    if [ -z "${quillmarsh_own_mark:-}" ]; then
        quillmarsh_own_mark="$$.$(date +%s%N)"
        export QUILLMARSH_RUN_MARKS="${QUILLMARSH_RUN_MARKS:-}:$quillmarsh_own_mark:"
    fi
    trap 'quillmarsh_stop_all 130' INT
    trap 'quillmarsh_stop_all 143' TERM
    trap 'quillmarsh_stop_all 129' HUP
}
quillmarsh_stop_all() {
    # Further signals (a runner's cancel and then its terminate, Ctrl-C pressed twice) do not cut
    # the stop short, here nor in its own processes: ended halfway, it would leave what it had
    # held still stopped for good, and the rest running.
    trap '' INT TERM HUP
    phase_stop_beside
    local child held until=$((SECONDS + 10)) clear=0
    # A script this one started stops its own in the same way and is not ended by these rounds'
    # signals, so it finishes that stop. The rounds go on until nothing marked is left, found so
    # by two searches in a row: a process that ends as a search reads it may have started one
    # the search began too early to see. What is still there after 10 s is killed, and the
    # script ends only once all it started has ended.
    while [ "$clear" -lt 2 ]; do
        quillmarsh_find_marked
        if [ -z "$quillmarsh_marked" ]; then
            clear=$((clear + 1))
            continue
        fi
        clear=0
        if [ "$SECONDS" -ge "$until" ]; then
            quillmarsh_signal KILL "$quillmarsh_marked"
        else
            # Held still first, and looked for again, so that nothing marked starts more unseen.
            # All that was held is sent on, even one the second search no longer finds.
            quillmarsh_signal STOP "$quillmarsh_marked"
            held="$quillmarsh_marked"
            quillmarsh_find_marked
            quillmarsh_signal STOP "$quillmarsh_marked"
            for child in $(cat /proc/$$/task/*/children 2>/dev/null); do quillmarsh_stop_tree "$child"; done
            quillmarsh_signal TERM "$held $quillmarsh_marked"
            quillmarsh_signal CONT "$held $quillmarsh_marked"
        fi
        sleep 0.1
    done
    exit "$1"
}
# quillmarsh_find_marked leaves in quillmarsh_marked the processes carrying this script's mark,
# but the script itself (from /proc, as procps may not be installed). The search's own
# processes carry the mark too; they have ended once it returns, and are left out.
quillmarsh_find_marked() {
    local listed pid
    quillmarsh_marked=""
    [ -n "${quillmarsh_own_mark:-}" ] || return 0
    listed="$(grep -alF -- ":$quillmarsh_own_mark:" /proc/[0-9]*/environ 2>/dev/null |
        sed -e 's|^/proc/||' -e 's|/environ$||')" || true
    for pid in $listed; do
        [ "$pid" != "$$" ] && [ -e "/proc/$pid" ] && quillmarsh_marked="$quillmarsh_marked $pid"
    done
    return 0
}
quillmarsh_signal() {
    [ -n "$2" ] || return 0
    # shellcheck disable=SC2086
    kill -"$1" $2 2>/dev/null || true
}

# run_child COMMAND... runs the command as the foreground would (its status, its standard input)
# while a signal to the caller still reaches the caller's trap at once.
run_child() {
    "$@" <&0 &
    wait "$!"
}
