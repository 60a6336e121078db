// One column segment of the binarizer: its strips, their histograms and its threshold arrays.
#pragma once

#include <vector>

#include "lumen/VidOvide/images/BinarizerHistogram.h"
#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/StripClusters.h"

struct CBinarizerRow {
    CBinarizerRow(const CGrayImage& image, int first, int last)
        : start(first), end(last), histogram(image, first, last) {}

    int start, end;  // the columns [start, end) of the image
    CBinarizerHistogram histogram;
    std::vector<CStripDesc> strips;  // strip k has the histograms of strip k
    CThresholds light, dark, normal;  // end - start bytes each
    int strong = 0, weak = 0;  // column counts for the second-pass decision
    bool analysed = false;     // clusters, ranges and links are built
    bool prepared = false;
    int processedHeight = 0;

    // The statistics of strip k, under the names the threshold rules use: H1 level counts,
    // H2 similar-neighbour counts, S1 gradient sums, S2 crossing counts, S3 topology counts.
    int32_t* H1(int k) { return histogram.LevelCounts(k); }
    int32_t* H2(int k) { return histogram.SimilarCounts(k); }
    int32_t* S1(int k) { return histogram.GradientSums(k); }
    int32_t* S2(int k) { return histogram.SignSums(k); }
    int32_t* S3(int k) { return histogram.TopologyCounts(k); }
};
