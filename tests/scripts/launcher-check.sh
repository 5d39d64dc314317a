#!/usr/bin/env bash
# Builds a small project through the project's compiler launcher and precompiled-header settings,
# with GCC and with Clang, edits the precompiled header's inputs and builds again at the same path:
# the program must print the new values. Its paths have spaces where users have them: the clone's
# folder ("my clone", with the build folder outside it) and a header folder outside the clone
# ("sdk dir"). Each compiler's builds use a compiler cache of their own, so what the first build
# stored is what the second could wrongly serve. Usage: launcher-check.sh SOURCE_ROOT
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
work="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
failures=0

command -v ccache >/dev/null || { echo "ccache missing"; exit 1; }

# The project: both headers are precompiled, with a standard one after them so that neither is
# the last file the header read; main prints what they define.
write_project() {
    local source="$1" sdk="$2"
    mkdir -p "$source/include" "$sdk"
    cat >"$source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(LauncherCheck CXX)
set(CMAKE_CXX_COMPILER_LAUNCHER "$root/cmake/cached-compile.sh" "\${CMAKE_SOURCE_DIR}")
include("$root/cmake/PrecompiledHeaders.cmake")
add_executable(check main.cpp)
target_include_directories(check PRIVATE "\${SDK_DIR}" "\${CMAKE_SOURCE_DIR}/include")
target_precompile_headers(check PRIVATE <lib.h> <inside.h> <cstdio>)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(check PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endif()
CMAKE
    printf '#include <cstdio>\nint main() { std::printf ("%%d%%d\\n", libValue, insideValue); }\n' >"$source/main.cpp"
    printf 'constexpr int libValue = 1;\n' >"$sdk/lib.h"
    printf 'constexpr int insideValue = 1;\n' >"$source/include/inside.h"
}

# build SOURCE BUILD SDK COMPILER: configures once, builds, prints the program's output.
build() {
    local source="$1" out="$2" sdk="$3" compiler="$4"
    if [ ! -f "$out/build.ninja" ]; then
        cmake -S "$source" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_CXX_COMPILER="$compiler" -DSDK_DIR="$sdk" >"$out.log" 2>&1 || { cat "$out.log"; return 1; }
    fi
    cmake --build "$out" >>"$out.log" 2>&1 || { cat "$out.log"; return 1; }
    "$out/check"
}

check() {
    local compiler="$1"
    local source="$work/$compiler/my clone" sdk="$work/$compiler/sdk dir/include" out="$work/$compiler/build"
    write_project "$source" "$sdk"
    export CCACHE_DIR="$work/$compiler/cache"
    local first second third sums
    first="$(build "$source" "$out" "$sdk" "$compiler")" || first="build failed"
    printf 'constexpr int libValue = 2;\n' >"$sdk/lib.h"
    second="$(build "$source" "$out" "$sdk" "$compiler")" || second="build failed"
    printf 'constexpr int insideValue = 2;\n' >"$source/include/inside.h"
    third="$(build "$source" "$out" "$sdk" "$compiler")" || third="build failed"
    # A checksum beside the header is what lets a clone elsewhere reuse the cache.
    sums="$(find "$out" -name '*.sum' | wc -l)"
    if [ "$first $second $third" = "11 21 22" ] && [ "$sums" -ge 1 ]; then
        echo "ok: $compiler"
    else
        echo "FAILED: $compiler printed '$first', '$second', '$third' (want 11, 21, 22); $sums checksum(s)"
        return 1
    fi
}

# The compilers' builds are independent (each has its folders and cache): they run side by side.
pids=()
for compiler in g++ clang++; do
    command -v "$compiler" >/dev/null || { echo "skipped: $compiler not installed"; continue; }
    check "$compiler" &
    pids+=("$!")
done
for pid in "${pids[@]}"; do
    wait "$pid" || failures=$((failures + 1))
done
[ "$failures" -eq 0 ]
