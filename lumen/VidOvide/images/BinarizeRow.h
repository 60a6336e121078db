// Gray rows to bilevel runs by comparing every pixel with the threshold of its column.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/GrayImage.h"

// A black run [start, end) of a line; a line is closed by kLineEnd.
struct CRun {
    int16_t start, end;
    friend bool operator==(const CRun&, const CRun&) = default;
};
constexpr CRun kLineEnd{0x7FFF, -1};

// A bilevel image as run lines: one closing pair first, then every line's runs each followed
// by the closing pair. Stands in for the run-length image type of the images library.
struct CRunImage {
    int width = 0, height = 0;
    std::vector<CRun> runs;
    std::vector<uint32_t> lineStart;  // index in runs of the first run of each line

    const CRun* Line(int y) const { return runs.data() + lineStart[size_t(y)]; }
    int64_t BlackPixelCount() const;
};

// Appends the runs of one row (x = 0..width-1) at out; a pixel is ink when its value is at
// least thresholds[x] + offset as integers. A run open at the end closes at width. Writes no
// closing pair; returns the new end. out needs room for (width + 1) / 2 runs.
CRun* BinarizeRow(CRun* out, const uint8_t* pixels, const uint8_t* thresholds, int width, int offset);

// Every row of image through BinarizeRow. thresholds needs one byte per column; a width above
// 32767 (beyond 16-bit run coordinates) or a short array is ERR_LU_BAD_GRAY_IMAGE.
CRunImage BinarizeGrayImage(const CGrayImage& image, const CThresholds& thresholds, int offset);

// The masked forms: only inside the runs of the mask line (advanced past the runs starting
// before endX) are pixels tested; a run open at a mask run's end closes there. In the forced
// form, forced runs starting before a mask run's end are ink throughout.
CRun* BinarizeRowInMask(CRun* out, const CRun*& mask, const uint8_t* thresholds,
                        const uint8_t* pixels, int endX, int offset);
CRun* BinarizeRowInMaskWithForced(CRun* out, const CRun*& forced, const CRun*& mask,
                                  const uint8_t* thresholds, const uint8_t* pixels, int endX,
                                  int offset);
