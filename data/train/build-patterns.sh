#!/bin/sh
# Builds Lumen's pattern files from the locked Debian fonts into a StandardPatterns folder.
#   data/train/build-patterns.sh [small|core] [build folder] [output folder]
# small: three faces at three sizes, for CI; core: the English and Western European core from
# every training face of ordinary print. Same inputs and seed give byte-identical files.
# JOBS (or LUMEN_TRAIN_WORKERS, which wins) sets the number of harvest and train workers (default
# one per core); the files are the same for any number.
# LUMEN_TRAIN_VARIANTS replaces the set's list of training-line variants (lumen-harvest --variants).
set -eu
set_name=${1:-small}
build=${2:-build}
out=${3:-$build/StandardPatterns}
bin=$build/bin
work=$build/harvest-$set_name
workers=${LUMEN_TRAIN_WORKERS:-${JOBS:-0}}
mkdir -p "$work" "$out"
case $set_name in
small)
    training=LiberationSerif-Regular.ttf,LiberationSerif-Bold.ttf,LiberationSerif-Italic.ttf
    validation=FreeSerif.ttf,FreeSerifBold.ttf,FreeSerifItalic.ttf
    # The raster base takes the two families the other way round: its templates are the faces'
    # own shapes, and FreeSerif's are those of the commonest book faces, Liberation Serif's
    # further from them; its weights are fitted on Liberation Serif, which it never saw. The
    # other bases, which weigh features, learn from Liberation Serif and refuse letter pairs run
    # together better (data/train/README.md).
    raster_training=$validation
    raster_validation=$training
    sizes=10,11,12
    lines=12
    # Each training line also with heavier and thinner strokes: print and scans vary the weight
    # of one design, and three clean faces alone read old book pages worse.
    variants=clean,embolden=0.01,embolden=-0.01
    ;;
core)
    training=DejaVuSans.ttf,DejaVuSans-Bold.ttf,DejaVuSerif.ttf,DejaVuSerif-Bold.ttf,DejaVuSansMono.ttf,DejaVuSansMono-Bold.ttf
    training=$training,LiberationSerif-Regular.ttf,LiberationSerif-Bold.ttf,LiberationSerif-Italic.ttf
    training=$training,LiberationSans-Regular.ttf,LiberationSans-Bold.ttf,LiberationSans-Italic.ttf
    training=$training,LiberationMono-Regular.ttf
    # FreeSans and FreeMono are drawn from Nimbus Sans and Nimbus Mono PS: one design each, so
    # they calibrate with them.
    validation=FreeSerif.ttf,FreeSerifBold.ttf,FreeSerifItalic.ttf,NimbusSans-Regular.otf,NimbusMonoPS-Regular.otf
    validation=$validation,FreeSans.ttf,FreeMono.ttf
    sizes=8,9,10,11,12,14,16
    lines=24
    variants=clean  # the stroke variants of the small set read the core's test glyphs worse
    raster_training=
    raster_validation=
    ;;
*)
    echo "usage: $0 [small|core] [build folder] [output folder]" >&2
    exit 2
    ;;
esac
variants=${LUMEN_TRAIN_VARIANTS:-$variants}
"$bin/lumen-harvest" --set "$set_name" --workers "$workers" --faces "$training" --sizes $sizes --lines $lines \
    --variants "$variants" --out "$work/training.lsmp"
"$bin/lumen-harvest" --set "$set_name" --workers "$workers" --splits validation --faces "$validation" --sizes $sizes --lines $lines \
    --out "$work/validation.lsmp"
raster=
if [ -n "$raster_training" ]; then
    "$bin/lumen-harvest" --set "$set_name" --workers "$workers" --splits training,validation --faces "$raster_training" \
        --sizes $sizes --lines $lines --variants "$variants" --out "$work/raster-training.lsmp"
    "$bin/lumen-harvest" --set "$set_name" --workers "$workers" --splits training,validation --faces "$raster_validation" \
        --sizes $sizes --lines $lines --out "$work/raster-validation.lsmp"
    raster="--raster-train $work/raster-training.lsmp --raster-validation $work/raster-validation.lsmp"
fi
# shellcheck disable=SC2086  # $raster is empty or two options with their paths
"$bin/lumen-train" --workers "$workers" --train "$work/training.lsmp" --validation "$work/validation.lsmp" $raster --out "$out"
# The structural programs (their bytes depend on the sources alone) and the weights of their
# differential programs, fitted on the training faces and checked on the validation faces.
# shellcheck disable=SC2046  # the program files, sorted bytewise as the build sorts them
"$bin/splasm" -o "$out/StructCo.spt" $(LC_ALL=C ls "$(dirname "$0")"/../spl/programs/*.spl)
"$bin/lumen-train-structural" --code "$out/StructCo.spt" --patterns "$out" --train "$work/training.lsmp" \
    --validation "$work/validation.lsmp" --out "$out/Structur.str"
