#!/bin/sh
# Trains the small pattern set into a StandardPatterns folder when a file of it is missing or
# the training tools, their recipe or the font lock are newer than it; otherwise leaves it as it
# is. Runs that meet on one folder wait for each other, and a folder is only ever replaced whole.
#   data/train/ensure-patterns.sh BUILD-FOLDER OUTPUT-FOLDER
# The harvest works in OUTPUT-FOLDER.work (its bin is BUILD-FOLDER/bin), apart from other
# trainings of the build; its log is OUTPUT-FOLDER.log.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

stale() {
    for file in Contour.svc Raster.pts Omnifont.pat DiffItal.dif StructCo.spt Structur.str; do
        if [ ! -f "$out/$file" ] || [ -n "$(find "$build/bin/lumen-harvest" "$build/bin/lumen-train" \
            "$build/bin/splasm" "$build/bin/lumen-train-structural" "$top/data/spl/programs" \
            "$top/data/fonts.lock" "$top/data/train/build-patterns.sh" -newer "$out/$file" 2>/dev/null)" ]; then
            return 0
        fi
    done
    return 1
}

exec 9>"$out.lock"
flock 9
stale || exit 0
echo "training the small pattern set into $out"
work=$out.work
rm -rf "$work" "$out.new"
mkdir -p "$work"
ln -s "$build/bin" "$work/bin"
(cd "$top" && data/train/build-patterns.sh small "$work" "$out.new") >"$out.log" 2>&1 ||
    { tail -n 40 "$out.log" >&2; exit 1; }
rm -rf "$out" "$work"
mv "$out.new" "$out"
