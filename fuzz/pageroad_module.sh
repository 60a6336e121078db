#!/bin/sh
# Makes the module folder that the page-road replay recognizes with: the build's liblumen.so
# copied (its companions linked) beside a SharedFiles.ini that names the small pattern set,
# trained for it and trained again when the tools, the recipe or the font lock are newer.
#   fuzz/pageroad_module.sh BUILD-FOLDER FOLDER
# FOLDER gets bin/ (the module folder: run the replay with LD_LIBRARY_PATH=FOLDER/bin),
# StandardPatterns/ and train/ (the harvest's work, apart from other trainings of the build).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
folder=$2
patterns=$folder/StandardPatterns
mkdir -p "$folder/train"
# build-patterns.sh works in BUILD/harvest-small and runs BUILD/bin: a build folder of its own
# whose bin is the build's.
ln -sfn "$build/bin" "$folder/train/bin"
for file in Contour.svc Raster.pts Omnifont.pat DiffItal.dif; do
    if [ ! -f "$patterns/$file" ] || [ -n "$(find "$build/bin/lumen-harvest" "$build/bin/lumen-train" \
        "$top/data/fonts.lock" "$top/data/train/build-patterns.sh" -newer "$patterns/$file" 2>/dev/null)" ]; then
        (cd "$top" && data/train/build-patterns.sh small "$folder/train" "$patterns") >"$folder/train.log" 2>&1 ||
            { tail -n 40 "$folder/train.log" >&2; exit 1; }
        break
    fi
done
module=$folder/bin
rm -rf "$module"
mkdir -p "$module"
library=$(readlink -f "$build/bin/liblumen.so")
cp "$library" "$module/"
for path in "$build/bin"/*.so*; do
    name=$(basename "$path")
    case $name in
    liblumen.so*) [ "$name" = "$(basename "$library")" ] || ln -s "$(basename "$library")" "$module/$name" ;;
    lib*) ;;
    *.so) ln -s "$path" "$module/$name" ;;
    esac
done
printf '[Folders]\nStandardPatterns = ../StandardPatterns\n' >"$module/SharedFiles.ini"
echo "module folder $module, patterns $patterns"
