#!/usr/bin/env bash
# Builds and runs every test: the sanitizer job and the short fuzzing run
# (scripts/sanitize-and-fuzz.sh; QUILLMARSH_SKIP_SANITIZE=1 leaves them out), then the Release
# suite, whose summary ends the output. The tests run in an X display of their own
# (xvfb-run, whatever its screen size): their real pointer and key events never reach the
# desktop's windows, and no window manager moves their windows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILLMARSH_BUILD_DIR:-$root/build}"
# Nothing the tests start asks the maker's notice server; tests start their own on 127.0.0.1.
export QUILLMARSH_MESSAGE_SERVER="${QUILLMARSH_MESSAGE_SERVER:-off}"

"$root/scripts/build.sh"

if [ "${QUILLMARSH_SKIP_SANITIZE:-0}" != "1" ]; then
    "$root/scripts/sanitize-and-fuzz.sh"
fi

echo "== Release build: every test"
cd "$build"
jobs="$(nproc)"
exec xvfb-run -a ctest --output-on-failure -j "$jobs"
