#!/usr/bin/env bash
# Configures ./build and builds the targets named (scripts/install-and-run.sh names the
# formats it installs and the stand-alone app), or everything without names (plug-ins, test
# host, tests, benchmarks: scripts/run-tests.sh).
# QUILLMARSH_CMAKE_ARGS adds options (CI leaves the benchmarks out: it does not run them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_BUILD_DIR:-$root/build}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release ${QUILLMARSH_CMAKE_ARGS:-}
if [ "$#" -gt 0 ]; then
    set -- --target "$@"
fi
cmake --build "$build" -j "$(nproc)" "$@"
