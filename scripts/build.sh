#!/usr/bin/env bash
# Configures and builds everything (plug-ins, test host, tests, benchmarks) in ./build.
# QUILLMARSH_CMAKE_ARGS adds options (CI leaves the benchmarks out: it does not run them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_BUILD_DIR:-$root/build}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release ${QUILLMARSH_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
