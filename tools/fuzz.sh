#!/usr/bin/env bash
# Builds the fuzz targets with clang (-DLUMEN_FUZZ=ON), trains the small pattern set for them,
# and runs each target for a fixed time, several at once.
#   tools/fuzz.sh [build-folder]     (default: build-fuzz)
#   JOBS          parallelism of the build, the training and the runs (default: the number of
#                 processors)
#   FUZZ_SECONDS  the time of each target (default 30, at least 30)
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
# The training tools come from the same build: they link the code the module runs, so the
# patterns they make are the ones a normal build makes (only slower, under the sanitizers).
cmake --build "$fuzz" --parallel "$JOBS" --target lumen_fuzz lumen-harvest lumen-train splasm lumen-train-structural
targets=()
for program in "$fuzz"/bin/*_fuzz; do
    [ -x "$program" ] && targets+=("$(basename "$program" _fuzz)")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; }
each=${FUZZ_SECONDS:-30}
[ "$each" -ge 30 ] || each=30
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The program companions carry their own copy of the program interfaces beside the module's, the
# same definitions in two libraries; level 1 still reports two definitions of one name that differ.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_odr_violation=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp"
export TMPDIR=$scratch

# The page-road target recognizes with the module of the fuzz build, which finds its pattern
# files through SharedFiles.ini beside it: the small set, trained again when the tools, the
# recipe or the font lock are newer than a file of it.
LUMEN_TRAIN_WORKERS=$JOBS "$top/data/train/ensure-patterns.sh" "$fuzz" "$fuzz/StandardPatterns"
printf '[Folders]\nStandardPatterns = ../StandardPatterns\n' >"$fuzz/bin/SharedFiles.ini"

# One target: its corpus, its run, its log and its exit status in fuzz-<target>.status.
run_target() {
    local target=$1 corpus=$scratch/$1 failures=$fuzz/fuzz-failures/$1 status=0
    mkdir -p "$corpus" "$failures"
    if [ -d "$top/testdata/fuzz/$target" ]; then cp "$top/testdata/fuzz/$target"/* "$corpus"/; fi
    LUMEN_PAGEROAD_WORDS=1 "$fuzz/bin/${target}_fuzz" -max_total_time="$each" -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$failures/" "$corpus" >"$fuzz/fuzz-$target.log" 2>&1 || status=$?
    echo "$status" >"$fuzz/fuzz-$target.status"
}

rm -f "$fuzz"/fuzz-*.status
echo "fuzzing ${#targets[@]} targets for $each s each, $JOBS at a time"
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$JOBS" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
wait || true

failed=()
for target in "${targets[@]}"; do
    if [ "$(cat "$fuzz/fuzz-$target.status" 2>/dev/null || echo 1)" != 0 ]; then
        echo "--- $target" >&2
        tail -n 40 "$fuzz/fuzz-$target.log" >&2
        failed+=("$target")
    fi
done
# Recognition that never gave a word means the patterns were not found: the road past the
# classifiers went untried.
if [ -f "$fuzz/fuzz-pageroad.status" ] && [ "$(cat "$fuzz/fuzz-pageroad.status")" = 0 ]; then
    words=$(grep -o 'pageroad: [0-9]* of [0-9]* recognized inputs gave words' "$fuzz/fuzz-pageroad.log" | tail -n 1)
    echo "${words:-pageroad: no count of words}"
    case $words in
    "pageroad: 0 of"* | "")
        echo "the page-road target recognized no words: the module of $fuzz found no pattern files" >&2
        failed+=("pageroad")
        ;;
    esac
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets that failed: ${failed[*]} (inputs in $fuzz/fuzz-failures/)" >&2
    exit 1
fi
