#!/usr/bin/env bash
# Builds and runs every test. GUI tests need an X display: without one, the whole run goes
# under xvfb-run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_BUILD_DIR:-$root/build}"
# Nothing the tests start asks the maker's notice server; tests start their own on 127.0.0.1.
export QUILLMARSH_MESSAGE_SERVER="${QUILLMARSH_MESSAGE_SERVER:-off}"

"$root/scripts/build.sh"

cd "$build"
jobs="$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs"
fi
exec ctest --output-on-failure -j "$jobs"
