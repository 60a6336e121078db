// The parameter block that describes a gray band to the binarizer and its helpers.
#pragma once

#include <cstdint>

// 13 values. 0: core end row (page, exclusive), 1: core top row, 2: image bottom row (page,
// exclusive); 3-6: rectangle (left, top, right, bottom) of the neighbour above; 7-10: that of
// the neighbour below; 11: left column bound; 12: right column bound (exclusive).
struct CBinarizationParams {
    int32_t value[13] = {};
    int32_t& operator[](int i) noexcept { return value[i]; }
    int32_t operator[](int i) const noexcept { return value[i]; }
};

// The rows of a band image of height h that the parameters describe, clipped to [0, h] so
// that inconsistent parameters cannot send a reader outside the image.
struct CBandRows {
    int coreStart = 0;  // first core row
    int coreEnd = 0;    // core end row (exclusive), at least coreStart
    int upper = 0;      // upper limit of the contrast rows
    int lower = 0;      // lower limit of the contrast rows
    int CoreHeight() const noexcept { return coreEnd - coreStart; }
};
CBandRows GetBandRows(const CBinarizationParams& params, int height);
