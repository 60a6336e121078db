// Normalization of a character image to the standard size that raster patterns are kept
// in: an optional slant correction, a fit of the width to the standard width with stroke
// thickness corrected, a transpose, and a fit of the former height to the standard height;
// and the horizontal stretches the fits use.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rational.h"

// Held by the caller, for example in a pattern base header.
struct SStandardImageParams {
    int32_t width = 0;
    int32_t height = 0;
    int32_t flags = 0;
};

namespace StandardImageFlags {
inline constexpr int kCentroid = 1;  // fit around the centroid
inline constexpr int kSlant = 2;     // straighten the slant
inline constexpr int kRatioRules = 4;  // width-to-height ratio rules of the plain and centroid fits
inline constexpr int kThird = 8;     // the fit that keeps every run
}  // namespace StandardImageFlags

// The standard image of source: its lines are source's columns, params.width lines of
// params.height pixels. A source of sizeWord below 15 is doubled first. An empty source
// gives an empty image. Internal errors (source "VidOvide/Stimage") on the inconsistencies
// the steps check; rational overflow and division by zero raise the object library's errors.
CRLEImage NormalizeStandardImage(const CRLEImage& source, int sizeWord, const SStandardImageParams& params);

// Column x goes to round(x * newWidth / width); a run that would vanish keeps one pixel
// (or is joined to the run before it). newWidth below 1 is an internal error.
CRLEImage StretchWidthKeepingRuns(const CRLEImage& image, int newWidth);
// Columns [0, split) spread over [0, splitTarget), the rest over [splitTarget, newWidth);
// empty runs dropped, touching runs joined. Internal error unless 1 <= split < width and
// 1 <= splitTarget < newWidth.
CRLEImage StretchWidthInTwoParts(int split, const CRLEImage& image, int newWidth, int splitTarget);
// value limited to [size / 4, 3 * size / 4].
int ClampToMiddleHalf(int size, int value);
// width * height bytes, row after row: 255 black, 0 white.
std::vector<uint8_t> MakeByteImage(const CRLEImage& image);
// The slope (top centroid x - bottom centroid x) / (bottom y - top y) of image limited to
// [-2/3, 2/3]; 0 when a half has no black pixels. Exposed for tests.
Mrw::rational GetStandardSlope(const CRLEImage& image);
