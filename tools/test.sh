#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   tools/test.sh [build-folder] [extra cmake options...]
# JOBS (default: the number of processors) sets the parallelism of the build and the tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
shift || true
jobs=${JOBS:-$(nproc)}
"$top/tools/install-deps.sh"
# A compiler cache, where the machine has one, makes a second build of the same sources quick.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$jobs"
cd "$build"
# Leaks of third-party process caches are not ours (see the file).
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ctest --output-on-failure --parallel "$jobs" --timeout 600
