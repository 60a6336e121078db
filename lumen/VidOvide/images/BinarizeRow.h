// Gray rows to bilevel run lines by comparing every pixel with the threshold of its column.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/RLEImage.h"

// A pixel is ink when its value is at least thresholds[x] + offset, as integers (no clamping).
// The row forms write run words (RLELines.h) and no terminator, and return the new end.

// The runs of one row, x = 0 .. width - 1; a run open at the end closes at width. out needs
// room for (width + 1) / 2 words.
uint32_t* BinarizeRow(uint32_t* out, const uint8_t* pixels, const uint8_t* thresholds, int width, int offset);

// Every row of the image through BinarizeRow, as a run-length image of the gray image's size.
// thresholds needs one byte per column; a width or height above 32766 (beyond a run-length
// image) or a short array is ERR_LU_BAD_GRAY_IMAGE.
CRLEImage BinarizeGrayImage(const CGrayImage& image, const CThresholds& thresholds, int offset);

// The masked forms: only inside the runs of the mask line (advanced past the runs starting
// before endX) are pixels tested; a run open at a mask run's end closes there. In the forced
// form, forced runs starting before a mask run's end are ink throughout. Rows are indexed by
// absolute x; mask and forced point into closed run lines.
uint32_t* BinarizeRowInMask(uint32_t* out, const uint32_t*& mask, const uint8_t* thresholds,
                            const uint8_t* pixels, int endX, int offset);
uint32_t* BinarizeRowInMaskWithForced(uint32_t* out, const uint32_t*& forced, const uint32_t*& mask,
                                      const uint8_t* thresholds, const uint8_t* pixels, int endX,
                                      int offset);
