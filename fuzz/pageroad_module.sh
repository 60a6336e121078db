#!/bin/sh
# Makes the module folder that the page-road replay recognizes with: the build's liblumen.so
# copied (its companions linked) beside a SharedFiles.ini that names the build's own small
# pattern set (BUILD-FOLDER/StandardPatterns, the one cmake --install installs), trained when it
# is missing or the tools, the recipe or the font lock are newer.
#   fuzz/pageroad_module.sh BUILD-FOLDER FOLDER
# FOLDER gets bin/, the module folder: run the replay with LD_LIBRARY_PATH=FOLDER/bin.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
folder=$2
patterns=$(cd "$build" && pwd)/StandardPatterns
"$top/data/train/ensure-patterns.sh" "$build" "$patterns"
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
printf '[Folders]\nStandardPatterns = %s\n' "$patterns" >"$module/SharedFiles.ini"
echo "module folder $module, patterns $patterns"
