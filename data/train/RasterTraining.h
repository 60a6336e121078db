// Training the raster pattern base from harvested samples: per grapheme and face one
// template, the mean of the samples' stick images over the sizes; geometry ranges from the samples' measured
// size and place in the line; the normalized weights table calibrated on validation samples
// as for the contour base, against the module's raster weight curve.
#pragma once

#include <string>
#include <vector>

#include "data/train/ContourTraining.h"
#include "data/train/SampleSet.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"

namespace LumenTrain {

// The grid the base is built on: 16 x 16 with the standard image's ratio rules.
CRasterParams TrainingRasterParams();

// The sample's image as a metric image (its own frame, base line and letter height).
CMetricImage SampleMetricImage(const SSample& sample);

// The six geometry quantities of a sample as the base's correction measures them, in
// hundredths of the letter height: height, middle above the base line, ascent, descent,
// width, and the width in hundredths of the height.
std::array<int64_t, 6> SampleGeometry(const SSample& sample);

// Templates (numbered per grapheme in face order) and geometry ranges, widened by margin on
// both sides.
CRasterBaseContents BuildRasterContents(const std::vector<SSample>& samples, int margin = 6);

// Runs the loaded base over the validation samples; every grapheme with patterns gets an
// entry, its own fit with at least minAnswers answers, else the common one.
SCalibration CalibrateRaster(const CRasterPatterns& base, const std::vector<SSample>& validation,
                                   int minAnswers = 10);

// The pair records: for the pattern pairs the base confuses most on the validation samples (a
// wrong first answer and the best pattern of the right grapheme), a linear test on the
// fragment raster's pixels fitted on the training samples of the two graphemes. The pair
// measure (RasterPairs.h) of a record is positive where the second, higher grapheme is the
// better reading: its sum is bias plus each term's mask on black pixels, the terms the pixels
// whose share of black differs most between the two graphemes; the distance coefficient is the
// one of {0, 1, 2, 4, ..., 64} that parts the training samples best together with the sum; the
// scale puts the mean of each side at about 256. Kept where it parts the pair's training
// samples at least minRight times in 100.
struct SRasterPairOptions {
    int maxPairs = 60;       // pattern pairs, most confused first
    // Pairs with a ligature, counted apart from those; 8 of them changed no figure (nothing in
    // recognition asks for the measure yet), so they get none, as for the differential patterns.
    int maxLigaturePairs = 0;
    int minConfusions = 2;   // times a pair must be confused on the validation samples
    int maxTerms = 32;
    int minRight = 95;
};
std::vector<std::pair<CPatternId, CRasterPairRecord>> BuildRasterPairs(const CRasterPatterns& base,
                                                                       const std::vector<SSample>& training,
                                                                       const std::vector<SSample>& validation,
                                                                       const SRasterPairOptions& options = {});

// The fragment cells of the pair measure for a sample: its stick image on the base's grid, one
// signed byte a pixel, -1 black and 0 white, row after row.
std::vector<int8_t> RasterCells(const SSample& sample, const CRasterParams& params);

// The base's raster variants of the sample (geometry corrected, nearer than 400).
std::vector<CRecVariant> RasterVariants(const CRasterPatterns& base, const SSample& sample);

// Writes the raster file: built, loaded back, calibrated, written with its table, pair records
// and provenance.
SCalibration TrainRasterBase(const std::string& path, const std::vector<SSample>& training,
                                   const std::vector<SSample>& validation, const SProvenance& provenance);

}  // namespace LumenTrain
