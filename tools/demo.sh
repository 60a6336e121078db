#!/usr/bin/env bash
# Builds Lumen and runs the command-line host on the sample page: the lines the module finds,
# as plain text on the terminal and as hOCR in build/page.html.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
page=$top/testdata/pages/page.tif
echo
echo "\$ lumen --lines-only testdata/pages/page.tif"
# Exit status 2 means the module did not finish the page; what it found is shown all the same.
status=0
"$build/bin/lumen" --lines-only "$page" || status=$?
[ "$status" -le 2 ] || exit "$status"
"$build/bin/lumen" --quiet --lines-only --format=hocr "$page" "$build/page.html" || [ $? -eq 2 ]
echo
echo "hOCR with the line boxes in page coordinates: $build/page.html"
echo "Lumen does not recognize characters yet: without --lines-only no words come out."
exit "$status"
