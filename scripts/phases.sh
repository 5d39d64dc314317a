# Sourced by the scripts (and by the keeper that stop_all_on_signal starts, so its own path is kept).
quillmarsh_phases="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/phases.sh"

# phase NAME COMMAND... runs the command, prints how long it took and adds the line to
# $QUILLMARSH_PHASE_LOG when that is set, so CI ends its log with every phase's wall time. The
# phase fails as soon as any step of it fails: a function run as a phase stops at its first
# failing command, as a script under `set -e` does.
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
# Everything the phase starts carries a mark of its own in its environment, so stopping it reaches
# what it left behind too: a process whose parent has exited is no longer in its tree. Until the
# phase is waited for, the caller's exit, interrupt, termination or kill stops it too
# (stop_all_on_signal).
phase_beside() {
    stop_all_on_signal
    quillmarsh_beside_log="$(mktemp)"
    quillmarsh_beside_mark="$quillmarsh_own_mark.beside"
    (
        export QUILLMARSH_RUN_MARKS="$QUILLMARSH_RUN_MARKS:$quillmarsh_beside_mark:"
        renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
        phase "$@"
    ) >"$quillmarsh_beside_log" 2>&1 </dev/null &
    quillmarsh_beside_pid=$!
}
phase_wait_beside() {
    local status=0
    wait "$quillmarsh_beside_pid" || status=$?
    cat "$quillmarsh_beside_log"
    rm -f "$quillmarsh_beside_log"
    quillmarsh_beside_pid=""
    return "$status"
}
phase_stop_beside() {
    [ -n "${quillmarsh_beside_pid:-}" ] || return 0
    quillmarsh_end_marked "$quillmarsh_beside_mark"
    wait "$quillmarsh_beside_pid" 2>/dev/null || true
    rm -f "$quillmarsh_beside_log"
    quillmarsh_beside_pid=""
}

# stop_all_on_signal: from then on a termination, interrupt or hangup of the calling script
# itself (a CI runner's cancel, `timeout`, a plain `kill PID`, not only a signal to its whole
# group) stops everything it started, however deep, and then the script; its exit stops what is
# left, and a kill of the script (a runner escalating its cancel, `timeout -k`) ends all it started
# within moments. Bash runs a trap only once the foreground command has ended, so a script that
# uses this runs its long steps through `phase` or `run_child`, whose wait a signal interrupts.
# Everything the script starts from then on carries the script's own mark in its environment, and
# only the mark finds what a middle process left when it died (`pkill -f SCRIPT` ends the script's
# subshells and xvfb-run, which runs the script again): its children are no longer in the tree.
# The stopping is done by a keeper beside the script (quillmarsh_keep), which the script asks at
# its stop and its exit and which the kernel tells when the script has died (its parent-death
# signal); it lives in a session of its own, so a signal to the script's group leaves it. A
# keeper killed before it has ended the run leaves the stop to the script. Nothing is ever held
# stopped, so a kill of the script or of the keeper at any moment leaves nothing that cannot end.
stop_all_on_signal() {
    if [ -z "${quillmarsh_own_mark:-}" ]; then
        quillmarsh_own_mark="$$.$(date +%s%N)"
        export QUILLMARSH_RUN_MARKS="${QUILLMARSH_RUN_MARKS:-}:$quillmarsh_own_mark:"
        quillmarsh_start_keeper
        trap quillmarsh_at_exit EXIT
    fi
    trap 'quillmarsh_stop_all 130' INT
    trap 'quillmarsh_stop_all 143' TERM
    trap 'quillmarsh_stop_all 129' HUP
}
quillmarsh_stop_all() {
    # Further signals (a runner's cancel and then its terminate, Ctrl-C pressed twice) do not cut
    # the stop short: the script ends only once all it started has ended.
    trap '' INT TERM HUP
    quillmarsh_end_keeper
    exit "$1"
}
quillmarsh_at_exit() {
    local status=$?
    quillmarsh_end_keeper
    [ -z "${quillmarsh_beside_pid:-}" ] || rm -f "$quillmarsh_beside_log"
    exit "$status"
}

# The keeper: a child of the script in a session of its own, with the parent-death signal that
# tells it the script has died (setsid and setpriv, util-linux). setsid makes the session in place
# only in a process that leads no group, so job control, which gives each child a group of its
# own, is off while it starts: a keeper forked off by setsid would have the wrong parent.
quillmarsh_start_keeper() {
    local options="$-" script="$BASHPID" tool
    for tool in setsid setpriv; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: install the Debian package util-linux" >&2; exit 1; }
    done
    set +m
    setsid setpriv --pdeathsig URG -- bash -c '. "$0" && quillmarsh_keep "$1" "$2"' \
        "$quillmarsh_phases" "$script" "$quillmarsh_own_mark" </dev/null >/dev/null 2>&1 &
    quillmarsh_keeper=$!
    case "$options" in *m*) set -m ;; esac
}
quillmarsh_end_keeper() {
    [ -n "${quillmarsh_keeper:-}" ] || return 0
    # A keeper still starting would die of the request rather than take it. Only the keeper is
    # asked: once it has died and been collected, its number may be another process's.
    while quillmarsh_parent_is "$BASHPID" "$quillmarsh_keeper" && ! quillmarsh_keeper_takes_requests; do
        sleep "$quillmarsh_round"
    done
    if quillmarsh_parent_is "$BASHPID" "$quillmarsh_keeper"; then
        kill -USR1 "$quillmarsh_keeper" 2>/dev/null || true
    fi
    # A trap run meanwhile (a signal in the exit's stop) ends the wait early: wait again.
    local status
    while :; do
        status=0
        wait "$quillmarsh_keeper" 2>/dev/null || status=$?
        [ "$status" -gt 128 ] && quillmarsh_parent_is "$BASHPID" "$quillmarsh_keeper" || break
    done
    quillmarsh_keeper=""
    # A keeper that did not end the run (killed before or during its stop) leaves it to the script.
    if [ "$status" -ne 0 ]; then
        quillmarsh_tree_of="$BASHPID"
        quillmarsh_end_marked "$quillmarsh_own_mark"
        quillmarsh_tree_of=""
    fi
}

# True once the keeper has its handler of requests (USR1), and once it has ended.
quillmarsh_request_signal="$(kill -l USR1)"
quillmarsh_keeper_takes_requests() {
    local line caught=""
    { while read -r line; do
        case "$line" in
            State:*Z*) return 0 ;;
            SigCgt:*) caught="${line#SigCgt:}" ;;
        esac
    done <"/proc/$quillmarsh_keeper/status"; } 2>/dev/null || return 0
    caught="${caught//[[:space:]]/}"
    [ -n "$caught" ] && (( (16#$caught >> (quillmarsh_request_signal - 1)) & 1 ))
}

# quillmarsh_keep SCRIPT MARK: waits until the script asks (USR1) or has died, then ends every
# process carrying the mark. Asked, it terminates them round after round; once the script has
# died it kills whatever is still there a round later. The signals meant for the run (a terminal's,
# an enclosing script's stop, which sends them to all it marked) leave it.
quillmarsh_keep() {
    local script="$1" mark="$2"
    trap '' INT TERM HUP
    quillmarsh_woken="" quillmarsh_sleeper=""
    trap 'quillmarsh_wake asked' USR1
    trap 'quillmarsh_parent_is "$script" || quillmarsh_wake died' URG
    # The script may have died before the kernel was told to tell.
    quillmarsh_parent_is "$script" || quillmarsh_wake died
    # A wake ends the sleep it finds; one that comes before the sleep is known is seen by the
    # check after it.
    while [ -z "$quillmarsh_woken" ]; do
        sleep 60 &
        quillmarsh_sleeper=$!
        [ -n "$quillmarsh_woken" ] || wait "$quillmarsh_sleeper" 2>/dev/null
        kill -KILL "$quillmarsh_sleeper" 2>/dev/null
    done
    # Its number may go to another process: a later wake must not kill that.
    quillmarsh_sleeper=""
    quillmarsh_tree_of="$script"
    quillmarsh_end_marked "$mark" "$script"
}
quillmarsh_wake() {
    # Killed after it asked, the script's run has had its terminations: the kill comes at once.
    # Dead without asking, the run gets a round to end by itself (an X server frees its display).
    local soon=$((${EPOCHREALTIME//[!0-9]/} + quillmarsh_round_us))
    [ "${quillmarsh_woken:-}" != asked ] || soon=0
    quillmarsh_woken="$1"
    [ -z "$quillmarsh_sleeper" ] || kill -KILL "$quillmarsh_sleeper" 2>/dev/null
    if [ "$1" = died ]; then
        [ "${quillmarsh_kill_from:-$soon}" -lt "$soon" ] || quillmarsh_kill_from="$soon"
    fi
}
# quillmarsh_parent_is PARENT [PID]: whether PARENT is the parent of PID (this process by
# default), which has not ended.
quillmarsh_parent_is() {
    local stat
    read -r stat 2>/dev/null <"/proc/${2:-$BASHPID}/stat" || return 1
    # "pid (name) state ppid ...": the name may hold spaces and parentheses.
    stat="${stat##*) }"
    [ "${stat%% *}" != Z ] || return 1
    stat="${stat#* }"
    [ "${stat%% *}" = "$1" ]
}

# quillmarsh_end_marked MARK [PID...] ends every process but this one and the PIDs given whose
# environment carries MARK: a termination each round (a process busy finishing may take one only
# later, and one that ends may have started another) until two searches in a row find none, a
# kill once the patience is over or from the time quillmarsh_kill_from (microseconds) says.
quillmarsh_round_us=100000
printf -v quillmarsh_round '%d.%06d' $((quillmarsh_round_us / 1000000)) $((quillmarsh_round_us % 1000000))
quillmarsh_patience_us=10000000
quillmarsh_end_marked() {
    local mark="$1" clear=0 signal
    shift
    local patient_until=$((${EPOCHREALTIME//[!0-9]/} + quillmarsh_patience_us))
    [ "${quillmarsh_kill_from:-$patient_until}" -lt "$patient_until" ] || quillmarsh_kill_from="$patient_until"
    while [ "$clear" -lt 2 ]; do
        quillmarsh_find_marked "$mark" "$@"
        if [ -z "$quillmarsh_marked" ]; then
            clear=$((clear + 1))
            continue
        fi
        clear=0
        signal=TERM
        [ "${EPOCHREALTIME//[!0-9]/}" -lt "$quillmarsh_kill_from" ] || signal=KILL
        # shellcheck disable=SC2086
        kill -"$signal" $quillmarsh_marked 2>/dev/null || true
        # (Not a timed read: a trap run during it, as at the script's death, can lose its timeout
        # in bash 5.2 and leave the keeper waiting for good.)
        sleep "$quillmarsh_round"
    done
    quillmarsh_kill_from=""
}
# quillmarsh_find_marked MARK [PID...] leaves in quillmarsh_marked the processes carrying the
# mark, but this one and the PIDs given (from /proc, as procps may not be installed). The search's
# own processes carry the mark too; they have ended once it returns, and are left out. In the
# keeper, while the script is still its parent (or in the script stopping its run itself), it
# adds every process below the script but the keeper and what it runs: /proc shows the environment a process's program started with, and the
# script's subshells (a phase, one beside, a loop that starts jobs) are the script again, started
# before it set its mark. They went on after the script had ended.
quillmarsh_find_marked() {
    local mark="$1" file pid spared
    shift
    quillmarsh_marked=""
    for file in $(grep -alF -- ":$mark:" /proc/[0-9]*/environ 2>/dev/null); do
        pid="${file#/proc/}"
        pid="${pid%/environ}"
        [ "$pid" != "$BASHPID" ] && [ -e "/proc/$pid" ] || continue
        for spared in "$@"; do [ "$pid" != "$spared" ] || continue 2; done
        quillmarsh_marked="$quillmarsh_marked $pid"
    done
    # A script that has died may have had its number taken by another process: only a parent
    # that is still this keeper's is known to be the script.
    if [ -n "${quillmarsh_tree_of:-}" ] &&
        { [ "$quillmarsh_tree_of" = "$BASHPID" ] || quillmarsh_parent_is "$quillmarsh_tree_of"; }; then
        quillmarsh_add_below "$quillmarsh_tree_of" "$@"
    fi
    return 0
}
# quillmarsh_add_below ROOT [PID...] adds to quillmarsh_marked the processes below ROOT, but this
# one and those below it and the PIDs given. Builtins only: it runs at every round of the stop.
quillmarsh_add_below() {
    local root="$1" file stat pid parent spared
    shift
    local -A below=()
    for file in /proc/[0-9]*/stat; do
        read -r stat 2>/dev/null <"$file" || continue
        pid="${stat%% *}"
        # "pid (name) state ppid ...": the name may hold spaces and parentheses.
        stat="${stat##*) }"
        # One that has ended (a zombie) waits only for its parent to collect it.
        [ "${stat%% *}" != Z ] || continue
        stat="${stat#* }"
        parent="${stat%% *}"
        below[$parent]="${below[$parent]:-} $pid"
    done
    local parents=("$root")
    while [ "${#parents[@]}" -gt 0 ]; do
        parent="${parents[0]}"
        parents=("${parents[@]:1}")
        for pid in ${below[$parent]:-}; do
            [ "$pid" != "$BASHPID" ] || continue
            parents+=("$pid")
            for spared in "$@"; do [ "$pid" != "$spared" ] || continue 2; done
            case " $quillmarsh_marked " in *" $pid "*) ;; *) quillmarsh_marked="$quillmarsh_marked $pid" ;; esac
        done
    done
}

# run_child COMMAND... runs the command as the foreground would (its status, its standard input)
# while a signal to the caller still reaches the caller's trap at once.
run_child() {
    "$@" <&0 &
    wait "$!"
}
