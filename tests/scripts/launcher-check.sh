#!/usr/bin/env bash
# Builds a small project through the project's compiler launcher and precompiled-header settings,
# with GCC and with Clang, edits the precompiled header's inputs and builds again at the same path:
# the program must print the new values. Its paths have spaces where users have them: the clone's
# folder ("my clone", with the build folder outside it) and a header folder outside the clone
# ("sdk dir"). Then fresh clones elsewhere on the same cache each add a header to the folder
# searched first, one that shadows a precompiled header's input and one that shadows a header
# main includes itself, committed, left untracked, ignored by git, or in a copy outside git or
# inside another repository: each must print its header's value; a clone that adds none takes
# main from the cache without the preprocessor. A precompiled header's input edited while the
# build makes the header is in a rebuild and in a fresh clone, and no clone is served what was
# compiled from it. Each compiler's builds use a compiler cache of their own, so what the first
# build stored is what a later one could wrongly serve.
# Usage: launcher-check.sh SOURCE_ROOT
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
failures=0

command -v ccache >/dev/null || { echo "ccache missing"; exit 1; }
command -v git >/dev/null || { echo "git missing"; exit 1; }

# The project: two headers are precompiled, with a standard one after them so that neither is
# the last file the header read, and main includes a third itself; main prints what they define.
# The folder "first", searched before the others, is empty until a clone adds a header to it.
write_project() {
    local source="$1" sdk="$2"
    mkdir -p "$source/include" "$sdk"
    cat >"$source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(LauncherCheck CXX)
set(CMAKE_CXX_COMPILER_LAUNCHER "$root/cmake/cached-compile.sh" "\${CMAKE_SOURCE_DIR}")
include("$root/cmake/PrecompiledHeaders.cmake")
add_executable(check main.cpp)
target_include_directories(check PRIVATE "\${CMAKE_SOURCE_DIR}/first" "\${SDK_DIR}" "\${CMAKE_SOURCE_DIR}/include")
target_precompile_headers(check PRIVATE <lib.h> <inside.h> <cstdio>)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(check PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endif()
CMAKE
    printf '#include <cstdio>\n#include <plain.h>\nint main() { std::printf ("%%d%%d%%d\\n", libValue, insideValue, plainValue); }\n' >"$source/main.cpp"
    printf 'constexpr int libValue = 1;\n' >"$sdk/lib.h"
    printf 'constexpr int insideValue = 1;\n' >"$source/include/inside.h"
    printf 'constexpr int plainValue = 1;\n' >"$source/include/plain.h"
    printf '/build/\n' >"$source/.gitignore"
}

# commit_all SOURCE: makes the folder a repository holding all it has, as a clone has it.
commit_all() {
    git -C "$1" init -q &&
        git -C "$1" add -A &&
        git -C "$1" -c user.name=check -c user.email=check@localhost -c commit.gpgsign=false \
            commit -q -m "the project"
}

# Each of the some twenty folders configured takes the compiler as working
# (CMAKE_CXX_COMPILER_FORCED: CMake still names it, and skips the programs it would compile and
# link to learn the compiler's defaults): those were a fifth of the check's processor time, and
# nothing checked here depends on them.
# build SOURCE BUILD SDK COMPILER: configures once, builds, prints the program's output.
build() {
    local source="$1" out="$2" sdk="$3" compiler="$4"
    if [ ! -f "$out/build.ninja" ]; then
        cmake -S "$source" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_FORCED=ON \
            -DCMAKE_CXX_COMPILER="$compiler" -DSDK_DIR="$sdk" >"$out.log" 2>&1 ||
            { cat "$out.log"; return 1; }
    fi
    cmake --build "$out" >>"$out.log" 2>&1 || { cat "$out.log"; return 1; }
    "$out/check"
}

# main_was_served_directly LOG: whether the compiler cache's log has main's object served from
# the cache without running the preprocessor. Its lines begin "[TIME PID]", the process id padded
# with spaces to a width.
main_was_served_directly() {
    local pid
    pid="$(grep -F 'Command line:' "$1" | grep -F -- '-o CMakeFiles/check.dir/main.cpp.o' |
        sed -n 's/^\[[^ ]* *\([0-9]*\) *\].*/\1/p' | head -n 1)"
    [ -n "$pid" ] && grep -Eq "^\[[^ ]* +$pid *\] Result: direct_cache_hit" "$1"
}

check() {
    local compiler="$1"
    local source="$work/$compiler/my clone" sdk="$work/$compiler/sdk dir/include" out="$work/$compiler/build"
    write_project "$source" "$sdk"
    commit_all "$source" || return 1
    export CCACHE_DIR="$work/$compiler/cache"
    local first second third sums
    first="$(build "$source" "$out" "$sdk" "$compiler")" || first="build failed"
    printf 'constexpr int libValue = 2;\n' >"$sdk/lib.h"
    second="$(build "$source" "$out" "$sdk" "$compiler")" || second="build failed"
    printf 'constexpr int insideValue = 2;\n' >"$source/include/inside.h"
    third="$(build "$source" "$out" "$sdk" "$compiler")" || third="build failed"
    # A checksum beside the header is what lets a clone elsewhere reuse the cache.
    sums="$(find "$out" -name '*.sum' | wc -l)"
    if [ "$first $second $third" != "111 211 221" ] || [ "$sums" -lt 1 ]; then
        echo "FAILED: $compiler printed '$first', '$second', '$third' (want 111, 211, 221); $sums checksum(s)"
        return 1
    fi

    # Fresh clones elsewhere of the first build's sources, each with its build folder inside it as
    # CI has it: the header it adds to "first" with the value 3 (- for none); whether that is
    # committed, left untracked, ignored by git, the clone a copy outside git, or a copy inside
    # another repository that ignores it (the outer one's list of it is empty); what the program
    # must print; and whether its file compiled with the precompiled header must come from the
    # cache without the preprocessor. The first clone stores the cache entries the others could
    # wrongly be served.
    local n=0 clone added how want must_hit got log="$work/$compiler/ccache.log"
    local outer="$work/$compiler/outer"
    git init -q "$outer" && printf '*\n' >"$outer/.gitignore" || return 1
    for clone in "- committed 111 no" "- committed 111 yes" "plain.h untracked 113 no" \
        "plain.h ignored 113 no" "- copied 111 no" "plain.h copied 113 no" "- nested 111 no" \
        "plain.h nested 113 no" "plain.h committed 113 no" "lib.h committed 311 no"; do
        read -r added how want must_hit <<<"$clone"
        n=$((n + 1))
        source="$work/$compiler/clone $n"
        [ "$how" != nested ] || source="$outer/clone $n"
        write_project "$source" "$sdk"
        if [ "$how" = untracked ] || [ "$how" = ignored ]; then
            commit_all "$source" || return 1
        fi
        if [ "$added" != - ]; then
            mkdir -p "$source/first"
            printf 'constexpr int %s = 3;\n' "$(basename "$added" .h)Value" >"$source/first/$added"
        fi
        if [ "$how" = ignored ]; then
            printf '/first/\n' >>"$source/.git/info/exclude"
        fi
        if [ "$how" = committed ]; then
            commit_all "$source" || return 1
        fi
        rm -f "$log"
        got="$(CCACHE_LOGFILE="$log" build "$source" "$source/build" "$sdk" "$compiler")" || got="build failed"
        if [ "$got" != "$want" ]; then
            echo "FAILED: $compiler, clone $n, which added $added ($how) to the folder searched first, printed '$got' (want $want)"
            return 1
        fi
        if [ "$must_hit" = yes ] && ! main_was_served_directly "$log"; then
            echo "FAILED: $compiler, clone $n, the same sources elsewhere, did not take main from the cache without the preprocessor"
            return 1
        fi
    done
    echo "ok: $compiler"
}

# A precompiled header's input edited while the build makes the header: a stand-in for the
# compiler, named as it is, runs it and then edits the header, once, right after the header's
# preprocessor pass (which the compiler cache keys it on) or right after its compile. That build
# may print the old value; a rebuild and a fresh clone with the edit must print the new one, and
# a fresh clone without it the old one: the cache keeps nothing built from inputs its key does not
# name.
edited_while_compiled() {
    local compiler="$1" when="$2" base="$work/$1-edited-after-$2"
    local source="$base/my clone" sdk="$base/sdk dir/include" stand_in="$base/compiler/$1" got=() out value
    mkdir -p "$base/compiler"
    cat >"$stand_in" <<STANDIN
#!/bin/sh
"$(command -v "$compiler")" "\$@" || exit
case " \$* " in *" -E "*) pass=preprocessor ;; *) pass=compile ;; esac
case " \$* " in *" c++-header "*) [ "\$pass" = "$when" ] && rm "$base/edit" 2>/dev/null || exit 0 ;; *) exit 0 ;; esac
printf 'constexpr int libValue = 5;\n' >"$sdk/lib.h"
STANDIN
    chmod +x "$stand_in"
    export CCACHE_DIR="$base/cache"
    write_project "$source" "$sdk"
    commit_all "$source" || return 1
    touch "$base/edit"
    if ! out="$(build "$source" "$source/build" "$sdk" "$stand_in")"; then
        echo "FAILED: $compiler, its header edited after the $when, did not build:"
        printf '%s\n' "$out" | sed 's/^/    /'
        return 1
    fi
    [ ! -e "$base/edit" ] || { echo "FAILED: $compiler, its header edited after the $when: the header was never made"; return 1; }
    out="$(build "$source" "$source/build" "$sdk" "$stand_in")" || out="build failed"
    got+=("$out")
    for value in 5 1; do
        write_project "$base/clone $value" "$sdk"
        commit_all "$base/clone $value" || return 1
        printf 'constexpr int libValue = %s;\n' "$value" >"$sdk/lib.h"
        out="$(build "$base/clone $value" "$base/clone $value/build" "$sdk" "$stand_in")" || out="build failed"
        got+=("$out")
    done
    if [ "${got[*]}" != "511 511 111" ]; then
        echo "FAILED: $compiler, its header edited after the $when, printed '${got[0]}' rebuilt, '${got[1]}' in a fresh clone with the edit, '${got[2]}' in one without (want 511, 511, 111)"
        return 1
    fi
    echo "ok: $compiler, its header edited after the $when"
}

# The compilers' builds are independent (each has its folders and cache): they run side by side.
pids=()
for compiler in g++ clang++; do
    command -v "$compiler" >/dev/null || { echo "skipped: $compiler not installed"; continue; }
    check "$compiler" &
    pids+=("$!")
    for when in preprocessor compile; do
        edited_while_compiled "$compiler" "$when" &
        pids+=("$!")
    done
done
for pid in "${pids[@]}"; do
    wait "$pid" || failures=$((failures + 1))
done
[ "$failures" -eq 0 ]
