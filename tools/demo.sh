#!/usr/bin/env bash
# Builds Lumen and its own trained patterns (the small set with the structural programs and
# their fitted weights, kept in build/StandardPatterns and trained again only when the training
# tools, their recipe, the structural programs or the font lock changed: the set cmake --install
# installs), points the module at them and
# runs the command-line host on the sample page: the page's text, and hOCR of it in
# build/page.html. JOBS (default: the number of processors) sets the parallelism of the build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
export JOBS=${JOBS:-$(nproc)}
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$JOBS"

cmake --build "$build" --target patterns
# The module looks for its "StandardPatterns" folder through SharedFiles.ini beside liblumen.so.
ini=$build/bin/SharedFiles.ini
wanted=$(printf '[Folders]\nStandardPatterns = ../StandardPatterns\n')
if [ ! -f "$ini" ]; then
    printf '%s\n' "$wanted" >"$ini"
elif [ "$(cat "$ini")" != "$wanted" ]; then
    echo "Note: $ini is not the demo's own; the module reads the patterns folder it names." >&2
fi

page=$top/testdata/pages/page.tif
# Exit status 2 means the module did not finish the page; what it found is shown all the same.
# Any other failure (status 1: a pattern file the module cannot use, say) is shown as lumen
# gives it.
status=0
echo
echo "\$ lumen testdata/pages/page.tif"
text=$("$build/bin/lumen" "$page" 2>"$build/demo-stderr.txt") || status=$?
cat "$build/demo-stderr.txt" >&2
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || exit "$status"
if [ -z "$(printf '%s' "$text" | tr -d '[:space:]')" ]; then
    echo "No words came out of the sample page; lumen --lines-only shows the lines the module finds." >&2
    exit 1
fi
printf '%s\n' "$text"
"$build/bin/lumen" --quiet --format=hocr "$page" "$build/page.html" || [ $? -eq 2 ]
echo
echo "hOCR of the page in page coordinates: $build/page.html"
exit "$status"
