#!/usr/bin/env bash
# A termination sent to the test command itself (a CI runner's cancel, `timeout`, a plain
# `kill PID`, not to its whole group) stops everything the run started: the build beside, ctest,
# the tests, the X servers (xvfb-run's too) and the fuzz targets. A second signal during the stop
# (a runner's cancel and then its terminate, Ctrl-C pressed twice) does not cut it short. As soon
# as the script has ended, nothing of the run is left, running or held still. A kill of the script
# during that stop (a runner escalating its cancel, `timeout -k`) leaves nothing held still, and
# the rest ends without it. A script whose keeper was killed stops its run itself. The real
# scripts run against small build folders; a stand-in for cmake "configures" each with the case's
# tests and builds the Release folder (or the sanitizer folder) slowly; ctest, xvfb-run and Xvfb
# are the real ones.
# Usage: stop-check.sh SOURCE_ROOT
set -uo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
work="$(mktemp -d)"
failures=0
# Every process of a run carries this, the run's name and a slash (one name may begin another)
# in its environment, so what a run leaves is found.
token="QUILLMARSH_STOP_CHECK=$work"

left_of_run() {
    local pid
    for pid in $(grep -alF -- "$token/$1/" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | sort -un); do
        # A zombie has ended: only its parent has yet to collect its status.
        look_at "$pid"
        [ "$state" = Z ] || [ -z "$state" ] || echo "$pid"
    done
}
# look_at PID leaves in state what /proc gives the process (R, S, D, T stopped, Z ended and not yet
# collected; nothing once it is gone) and in parent its parent. Builtins only: it runs for every
# process of every run at every look.
look_at() {
    local stat=""
    state="" parent=""
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
    # "pid (name) state ppid ...": the name may hold spaces and parentheses.
    stat="${stat##*) }"
    state="${stat%% *}"
    stat="${stat#* }"
    parent="${stat%% *}"
}
clean_up() {
    local pids
    pids="$(grep -alF -- "$token" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)"
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
    rm -rf "$work"
}
trap clean_up EXIT

mkdir -p "$work/bin" "$work/tmp"
# The many short waits of the runs side by side are reads from a pipe no one writes, which time
# out: a sleep process for each was much of the processor time the check took.
mkfifo "$work/nap"
exec {nap}<>"$work/nap"
pause() { read -r -t "$1" -u "$nap" _; }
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
# The compiler cache is left alone: the entry point only zeroes and shows its counts.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/ccache"
chmod +x "$work/bin/cmake" "$work/bin/ccache"

# A slow step that a termination ends only once the stop's rounds have sent it two after the
# case's signals (one sent before may be taken only then), as a real program can be busy
# finishing: the second signal comes while the stop runs, and a stop cut short leaves it. Nor
# does it end on the interrupt Ctrl-C sends the whole group, or on the hangup a group gets when
# it is left with a stopped process.
cat >"$work/lingering" <<'STANDIN'
#!/usr/bin/env bash
# Quiet: what reads its output may have gone.
exec >/dev/null 2>&1
touch "$MARKS/$1"
late=0
trap '[ ! -e "$MARKS/signalled" ] || late=$((late + 1))' TERM
trap '' INT HUP
exec {nap}<>"$NAP"
until [ "$late" -ge 2 ]; do read -r -t 0.05 -u "$nap" _; done
exit 143
STANDIN
chmod +x "$work/lingering"

printf 'add_test(Suite.Passes "true")\n' >"$work/passing"
printf 'add_test(Suite.Slow "sh" "-c" "touch \\"$MARKS/test\\"; exec sleep 300")\n' >"$work/slow"
printf 'add_test(Suite.Lingering "%s" "test")\n' "$work/lingering" >"$work/lingering-tests"

# Fuzz targets that run until they are stopped (SLOW: "slow" or "lingering"), in a sanitizer
# build folder of its own.
fuzz_folder() {
    local folder="$1" slow="${2:-slow}" target
    mkdir -p "$folder/fuzz"
    cp "$work/passing" "$folder/CTestTestfile.cmake"
    for target in fuzz_state fuzz_preset_file fuzz_preset_list fuzz_favourites fuzz_second_store \
        fuzz_notice_reply fuzz_news_feed fuzz_font fuzz_patch_messages; do
        if [ "$slow" = lingering ]; then
            printf '#!/bin/sh\nexec "%s" fuzz\n' "$work/lingering" >"$folder/fuzz/$target"
        else
            printf '#!/bin/sh\ntouch "$MARKS/fuzz"\nexec sleep 300\n' >"$folder/fuzz/$target"
        fi
        chmod +x "$folder/fuzz/$target"
    done
}

# The entry point runs from a copy of the tree whose package step is a stand-in: the real one
# would install what this machine lacks.
mkdir -p "$work/tree/.ci"
cp -R "$root/scripts" "$work/tree/"
cp "$root/.ci/run" "$work/tree/.ci/run"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/install-packages.sh"

# The processes of a run whose command line names the file, as `pkill -f FILE` picks them: the
# script, its subshells, and a wrapper such as xvfb-run that runs it again.
named_after() {
    local file="$1" run="$2" pid
    for pid in $(left_of_run "$run"); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$file" && echo "$pid"
    done
}

# signal_as_sent SIGNAL PID: a termination or a kill to the script alone, as a runner's cancel or
# `timeout` sends it; an interrupt to the script's process group, as Ctrl-C in a terminal sends it.
# KEEPER kills the script's keeper (the process that stops its run), as an out-of-memory killer or
# a careless `kill -9` may.
signal_as_sent() {
    case "$1" in
        INT) kill -INT -- "-$2" 2>/dev/null ;;
        KEEPER) kill -KILL $(keeper_of "$2") 2>/dev/null ;;
        *) kill -"$1" "$2" 2>/dev/null ;;
    esac
}
# keeper_of PID prints the keeper the script PID started: its child that runs quillmarsh_keep.
keeper_of() {
    local file pid state parent
    for file in $(grep -laF quillmarsh_keep /proc/[0-9]*/cmdline 2>/dev/null); do
        pid="${file#/proc/}"
        pid="${pid%/cmdline}"
        look_at "$pid"
        [ "$parent" != "$1" ] || echo "$pid"
    done
}

# stop NAME MARKS_WANTED TESTS HOW SCRIPT ARGS... [-- VARIABLE=VALUE...]: starts the script with
# the case's tests (each mark: build, test, fuzz), waits until each says its slow part runs, then
# terminates the script alone (HOW "script"), at once every process named after it (HOW "named")
# or signals the script twice (HOW "FIRST,SECOND,SECONDS": SIGNAL FIRST, SIGNAL SECOND that many
# seconds later), and expects nothing of the run left, running or stopped, once it has ended.
# A script killed (SECOND "KILL") cannot wait for what it started: nothing of the run may be
# stopped from then on, and the rest has to end by itself.
stop() {
    local name="$1" marks="$2" tests="$3" how="$4" case="$work/$1"
    shift 4
    local script=() settings=()
    while [ "$#" -gt 0 ] && [ "$1" != -- ]; do script+=("$1"); shift; done
    [ "$#" -eq 0 ] || shift
    settings=("$@")
    mkdir -p "$case/marks"
    # Started as from a terminal or a runner: an interrupt is not ignored, as it is for a
    # background job of this script.
    setsid env --default-signal=INT -u QUILLMARSH_TEST_COSTS -u QUILLMARSH_SKIP_SANITIZE -u QUILLMARSH_PHASE_LOG \
        -u QUILLMARSH_CMAKE_ARGS -u QUILLMARSH_DISPLAY_TESTS -u QUILLMARSH_ALLOWED_SKIPS -u QUILLMARSH_OWN_DISPLAY \
        PATH="$work/bin:$PATH" "$token/$name/" TMPDIR="$work/tmp" CCACHE_DIR="$case/cache/ccache" \
        CASE_TESTS="$work/$tests" MARKS="$case/marks" QUILLMARSH_TEST_JOBS=2 QUILLMARSH_JOBS=2 \
        QUILLMARSH_BUILD_DIR="$case/build" QUILLMARSH_SANITIZE_DIR="$case/build-sanitize" SLOW_BUILD="" \
        NAP="$work/nap" "${settings[@]}" bash "${script[@]}" >"$case/log" 2>&1 {nap}<&- &
    local pid=$! mark waited
    # Each slow part is waited for as long as the script runs: a busy machine takes its time to
    # get there, and a script that ends without it has failed.
    for mark in $marks; do
        until [ -e "$case/marks/$mark" ] || ! kill -0 "$pid" 2>/dev/null; do
            pause 0.1
        done
    done
    local missing=""
    for mark in $marks; do [ -e "$case/marks/$mark" ] || missing="$missing $mark"; done
    case "$how" in
        named)
            # shellcheck disable=SC2046
            kill -TERM $(named_after "${script[0]}" "$name") 2>/dev/null ;;
        script)
            kill -TERM "$pid" 2>/dev/null ;;
        *)
            local first second gap
            IFS=, read -r first second gap <<<"$how"
            signal_as_sent "$first" "$pid"
            pause "$gap"
            signal_as_sent "$second" "$pid" ;;
    esac
    touch "$case/marks/signalled"
    # A script that holds the signal until its foreground step ends has not stopped.
    for ((waited = 0; waited < 300; waited++)); do
        kill -0 "$pid" 2>/dev/null || break
        pause 0.1
    done
    local status=0 left="" ended=yes
    if kill -0 "$pid" 2>/dev/null; then
        ended=no
        kill -KILL "$pid"
    fi
    wait "$pid" || status=$?
    # At once: a script that has ended has ended its stop too.
    left="$(left_of_run "$name")"
    local rest=""
    if [[ "$how" = *KILL* ]]; then
        rest_of_killed_run "$name"
        left="$rest_left"
        rest=" (the rest ended $rest_seconds s after the script)"
    fi
    if [ -n "$missing" ] || [ -n "$left" ] || [ "$ended" = no ] || [ "$status" -eq 0 ]; then
        echo "FAILED: $name (status $status, ended: $ended${missing:+, never started:$missing})"
        local pid_left state parent
        for pid_left in $left; do
            look_at "$pid_left"
            echo "    left $pid_left ${state:+(state $state, parent $parent) }$( { tr '\0' ' ' <"/proc/$pid_left/cmdline"; } 2>/dev/null)"
        done
        sed 's/^/    /' "$case/log"
        failures=$((failures + 1))
    else
        echo "ok: $name$rest"
    fi
}

# rest_of_killed_run NAME waits until nothing of the run is left, and leaves in rest_left what
# was found stopped at any look (nothing continues a process its stop held once the script is
# gone), or what still runs after 30 s; rest_seconds says how long the rest took to end.
rest_of_killed_run() {
    local start="${EPOCHREALTIME//[!0-9]/}" pid looks=0 held="" state parent
    rest_left="$(left_of_run "$1")"
    while [ -n "$rest_left" ] && [ "$looks" -lt 300 ]; do
        for pid in $rest_left; do
            look_at "$pid"
            [ "$state" != T ] || held="$held $pid"
        done
        [ -z "$held" ] || break
        pause 0.1
        looks=$((looks + 1))
        rest_left="$(left_of_run "$1")"
    done
    [ -z "$held" ] || rest_left="$held"
    local took=$(( ${EPOCHREALTIME//[!0-9]/} - start ))
    rest_seconds="$((took / 1000000)).$((took % 1000000 / 100000))"
}

# A script's subshells (a phase beside, a phase in the foreground) are the script again, started
# before it marked its run: they go on once what they ran has ended, as a loop that waits for its
# jobs and starts the next does, with no process of their own that carries the mark.
cat >"$work/subshell-script" <<SCRIPT
#!/usr/bin/env bash
. "$root/scripts/phases.sh"
stop_all_on_signal
exec {nap}<>"\$NAP"
goes_on() {
    touch "\$MARKS/\$1"
    sleep 300 || true
    read -r -t 30 -u "\$nap" _
}
phase_beside "Beside" goes_on beside
phase "Foreground" goes_on foreground
SCRIPT

# The whole command: the Release build beside the sanitizer job, then the fuzz targets.
fuzz_folder "$work/whole/build-sanitize"
stop whole "build fuzz" passing script "$root/scripts/run-tests.sh" -- SLOW_BUILD="$work/whole/build"
stop subshells "beside foreground" passing script "$work/subshell-script"
# The Release suite on its displays.
stop release test slow script "$root/scripts/run-tests.sh" -- QUILLMARSH_SKIP_SANITIZE=1
# The sanitizer suite under xvfb-run and its second display, stopped alone and with every process
# that names it at once: a middle one that dies first must not leave what it started.
for whom in script named; do
    mkdir -p "$work/sanitizer-$whom/build-sanitize"
    cp "$work/slow" "$work/sanitizer-$whom/build-sanitize/CTestTestfile.cmake"
    stop "sanitizer-$whom" test slow "$whom" "$root/scripts/sanitize-and-fuzz.sh" run
done

# Two signals to each script, at the sanitizer suite and at the fuzz targets (the entry point and
# the test command with the Release build beside): a termination or an interrupt, then a second
# one 0.05 to 1 s later; or a termination and then a kill 0.3 or 1 s later, while the stop runs
# (a runner escalating its cancel, `timeout -k`). Or the script's keeper is killed, and the
# script terminated 0.5 s later, at the sanitizer build as well: the script, left to stop its
# run itself, ends all it started. The cases run side by side, each a run of its own.
#    case               script                                 at     first,second,seconds
twice=(
    "ci-suite           $work/tree/.ci/run                     suite  TERM,TERM,0.05"
    "ci-fuzz            $work/tree/.ci/run                     fuzz   INT,TERM,1"
    "tests-suite        $root/scripts/run-tests.sh             suite  INT,INT,0.3"
    "tests-fuzz         $root/scripts/run-tests.sh             fuzz   TERM,INT,0.6"
    "sanitize-suite     $root/scripts/sanitize-and-fuzz.sh     suite  TERM,TERM,0.8"
    "sanitize-fuzz      $root/scripts/sanitize-and-fuzz.sh     fuzz   INT,INT,0.1"
    "ci-suite-kill      $work/tree/.ci/run                     suite  TERM,KILL,0.3"
    "ci-suite-kill-1    $work/tree/.ci/run                     suite  TERM,KILL,1"
    "ci-fuzz-kill       $work/tree/.ci/run                     fuzz   TERM,KILL,0.3"
    "ci-fuzz-kill-1     $work/tree/.ci/run                     fuzz   TERM,KILL,1"
    "tests-suite-kill   $root/scripts/run-tests.sh             suite  TERM,KILL,0.3"
    "tests-suite-kill-1 $root/scripts/run-tests.sh             suite  TERM,KILL,1"
    "tests-fuzz-kill    $root/scripts/run-tests.sh             fuzz   TERM,KILL,0.3"
    "tests-fuzz-kill-1  $root/scripts/run-tests.sh             fuzz   TERM,KILL,1"
    "ci-build-keeper    $work/tree/.ci/run                     build  KEEPER,TERM,0.5"
    "ci-suite-keeper    $work/tree/.ci/run                     suite  KEEPER,TERM,0.5"
    "ci-fuzz-keeper     $work/tree/.ci/run                     fuzz   KEEPER,TERM,0.5"
    "tests-build-keeper $root/scripts/run-tests.sh             build  KEEPER,TERM,0.5"
    "tests-suite-keeper $root/scripts/run-tests.sh             suite  KEEPER,TERM,0.5"
    "tests-fuzz-keeper  $root/scripts/run-tests.sh             fuzz   KEEPER,TERM,0.5"
    "sanitize-build-keeper $root/scripts/sanitize-and-fuzz.sh  build  KEEPER,TERM,0.5"
    "sanitize-suite-keeper $root/scripts/sanitize-and-fuzz.sh  suite  KEEPER,TERM,0.5"
    "sanitize-fuzz-keeper  $root/scripts/sanitize-and-fuzz.sh  fuzz   KEEPER,TERM,0.5"
)
names=()
for row in "${twice[@]}"; do
    read -r name script at signals <<<"$row"
    names+=("$name")
    args=() marks="build" slow="$work/$name/build"
    if [[ "$script" = *sanitize-and-fuzz.sh ]]; then
        args=(run) marks=""
    fi
    fuzz_folder "$work/$name/build-sanitize" lingering
    tests=passing
    case "$at" in
        build)
            # The sanitizer build takes until it is stopped.
            slow="$work/$name/build-sanitize" marks="build"
            [ "${#args[@]}" -eq 0 ] || args=(all) ;;
        suite)
            tests=lingering-tests marks="$marks test"
            cp "$work/lingering-tests" "$work/$name/build-sanitize/CTestTestfile.cmake" ;;
        fuzz)
            marks="$marks fuzz" ;;
    esac
    stop "$name" "$marks" "$tests" "$signals" "$script" "${args[@]}" -- SLOW_BUILD="$slow" \
        >"$work/$name/result" &
done
wait
for name in "${names[@]}"; do
    cat "$work/$name/result"
    grep -q '^FAILED' "$work/$name/result" && failures=$((failures + 1))
done
[ "$failures" -eq 0 ]
