// Preparation of a line's raster before its line object is made: the flooding that runs the
// broken strokes of ragged print back together, and the widening of magnetic-ink lines.
//
// The target is the line request the page driver fills:
//   n                 lineHeight
//   the two values    scale (the analyzer's ratio: the flooding distance is ceil(scale))
//   the flag byte     modeBits: 8 flooding pending (found, not cleaned), 0x80 flooded
//   the counter       baseInBand, which grows by the flooding distance, as the flooded raster
//                     grows downward by it
//   the flags word    style: LT_DRAFT_PRINTER (0x20) asks for the cleanup pass and is set once
//                     the raster is flooded; LT_CMC7 (0x10000) asks for the widening
// The flooding analyzer of one pass (lumen/page/FloodingAnalyzer.h) holds the raster, n as its
// base length, the scale as its ratio, and as its lenient flag the pass: the strict thresholds
// on the first pass, the lenient ones on the cleanup pass.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/page/LineServices.h"

// Mode bits of the request that the preparation reads and writes.
enum : uint8_t {
    LM_FLOODING_PENDING = 0x08,
    LM_FLOODED = 0x80,
};

// The widening step of a line height n: n / 15 rounded toward minus infinity.
int LineWideningStep(int32_t lineHeight) noexcept;

// 1 when the strict pass flooded the raster (nothing else is done then), else 0. In order: the
// strict pass when the mode bits hold LM_FLOODING_PENDING; the cleanup pass when the style asks
// for it; the widening of every run by 2k to the right for a widening step k above 0 when the
// style asks for it. A negative step (a line height below 0) is an internal error, and so is an
// empty raster given to the analyzer.
int PrepareImageByFlags(CLineRequest& request, CRLEImage& raster);

// The strict pass: when the analyzer answers 2, the raster is flooded, baseInBand grows by the
// distance, the mode bits trade LM_FLOODING_PENDING for LM_FLOODED and the style gains
// LT_DRAFT_PRINTER; true then. Otherwise nothing changes and false comes back.
bool TryFloodingCleanup(CLineRequest& request, CRLEImage& raster);

// The cleanup pass: the same with the lenient thresholds, except that the style is left as it
// is, and an answer other than 2 marks the request LM_FLOODING_PENDING and changes nothing else.
void FloodingCleanupOrMark(CLineRequest& request, CRLEImage& raster);
