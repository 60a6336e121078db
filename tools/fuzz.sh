#!/usr/bin/env bash
# Builds the fuzz targets with clang (-DLUMEN_FUZZ=ON) and runs each for a fixed time.
#   tools/fuzz.sh [build-folder]     (default: build-fuzz)
#   JOBS          parallelism of the build (default: the number of processors)
#   FUZZ_SECONDS  the budget, shared evenly by the targets (default 240; at least 20 s each)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fuzz=${1:-$top/build-fuzz}
JOBS=${JOBS:-$(nproc)}
"$top/tools/install-deps.sh"
# Fuzzing: the clang build of the targets, each run on a scratch copy of its stored inputs, so
# that what the fuzzer adds to its corpus stays out of the repository. An input that fails is
# kept under build-fuzz/fuzz-failures/<target>/; it belongs in testdata/fuzz/<target>/ with
# the fix, where it replays as FuzzReplay.<target>.
cmake -S "$top" -B "$fuzz" -G Ninja -DLUMEN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz" --parallel "$JOBS" --target lumen_fuzz
targets=()
for program in "$fuzz"/bin/*_fuzz; do
    [ -x "$program" ] && targets+=("$(basename "$program" _fuzz)")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; }
budget=${FUZZ_SECONDS:-240}
each=$(( budget / ${#targets[@]} ))
[ "$each" -ge 20 ] || each=20
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp"
export TMPDIR=$scratch
failed=()
for target in "${targets[@]}"; do
    corpus=$scratch/$target
    failures=$fuzz/fuzz-failures/$target
    mkdir -p "$corpus" "$failures"
    if [ -d "$top/testdata/fuzz/$target" ]; then cp "$top/testdata/fuzz/$target"/* "$corpus"/; fi
    echo "fuzzing $target for $each s"
    if ! "$fuzz/bin/${target}_fuzz" -max_total_time="$each" -timeout=25 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$failures/" "$corpus" >"$fuzz/fuzz-$target.log" 2>&1; then
        tail -n 40 "$fuzz/fuzz-$target.log" >&2
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets that failed: ${failed[*]} (inputs in $fuzz/fuzz-failures/)" >&2
    exit 1
fi
