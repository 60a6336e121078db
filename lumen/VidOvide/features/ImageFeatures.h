// The features of a character image: 73 small integers (0..30) describing how its ink lies
// along rows, along columns, near the two diagonals and in central bands, and three
// proportions. Stored patterns hold these values, so every index, scale and truncation below
// is part of the trained data (see kFeatureCodeVersion in FeatureCodeVersion.h).
//
// Layout of Values, seven values a zone (runs, left margin, right margin, black share, square
// share, left jumps, right jumps):
//   0..20   rows: top, middle, bottom zone     21..41  columns: first, middle, last zone
//   42..55  columns: centre bands A and B      56..69  diagonal bands: main, anti-diagonal
//   70 width against height   71 bottom against the reference row   72 height against T
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/GraphicImage.h"

inline constexpr int ImageFeatureCount = 73;

struct CImageFeatures {
    uint8_t Values[ImageFeatureCount] = {};
    // Set to 1 by CalculateFeatures as its last step; owners of a cached record test it.
    int32_t IsCalculated = 0;
};

// Fills Values[0..72] and sets IsCalculated; nothing else is touched. The image must have at
// least one line and column and a positive ReferenceHeight. Allocates nothing for images of up
// to 100 lines in either direction. Reentrant.
void CalculateFeatures(CImageFeatures& features, const CGraphicImage& image);
inline void ExtractRasterFeatures(const CGraphicImage& image, CImageFeatures& features) {
    CalculateFeatures(features, image);
}

// For images without reference values: index 70 = min(30, W * 30 / (2H)), 71 = 15, 72 = 30;
// nothing else, the flag included.
void CalculateProportionFeatures(CImageFeatures& features, const CRLEImage& image);
